#include "script/api/GlobalFunctions.h"

namespace kestro::api {

std::span<const GlobalFunction> netGlobals()
{
    return {};
}

} // namespace kestro::api
