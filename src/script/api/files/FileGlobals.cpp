#include "script/api/GlobalFunctions.h"

namespace kestro::api {

std::span<const GlobalFunction> fileGlobals()
{
    return {};
}

} // namespace kestro::api
