#pragma once
// The library's TList for other layers' script members.

#include "platform/handles/HandleTable.h"
#include "platform/core/Variant.h"

namespace kestro::pascal::lib {

// TList.Add: appends the item and answers its index.
int listAdd(Handle list, const Variant& item);

} // namespace kestro::pascal::lib
