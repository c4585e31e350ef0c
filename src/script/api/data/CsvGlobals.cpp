#include "script/api/data/CsvGlobals.h"

namespace kestro::api {

Variant exportToCsvGlobal(VariantArray&)
{
    return Variant(0);
}

Variant exportAllToCsvGlobal(VariantArray&)
{
    return Variant(0);
}

} // namespace kestro::api
