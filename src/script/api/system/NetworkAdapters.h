#pragma once
// The script's list of the machine's network adapters and its first MAC
// address, served from the network layer's adapter listing.

#include "platform/core/Variant.h"

namespace kestro::api {

Variant getAdaptersInfo(VariantArray& args);
Variant getFirstMacAddress(VariantArray& args);

} // namespace kestro::api
