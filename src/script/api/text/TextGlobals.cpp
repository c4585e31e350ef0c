#include "script/api/GlobalFunctions.h"

namespace kestro::api {

std::span<const GlobalFunction> textGlobals()
{
    return {};
}

} // namespace kestro::api
