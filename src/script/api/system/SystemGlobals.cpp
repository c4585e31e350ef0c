#include "script/api/GlobalFunctions.h"

namespace kestro::api {

std::span<const GlobalFunction> systemGlobals()
{
    return {};
}

} // namespace kestro::api
