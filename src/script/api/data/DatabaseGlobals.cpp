#include "script/api/GlobalFunctions.h"

namespace kestro::api {

std::span<const GlobalFunction> databaseGlobals()
{
    return {};
}

} // namespace kestro::api
