#pragma once
// The script's RC5 functions (file, stream and text forms) and the network
// adapter list, served from the text layer's cipher and the database
// layer's adapter listing.

#include "platform/core/Variant.h"

namespace kestro::api {

Variant getAdaptersInfo(VariantArray& args);
Variant getFirstMacAddress(VariantArray& args);
Variant encryptFileRC5(VariantArray& args);
Variant decryptFileRC5(VariantArray& args);
Variant encryptStreamRC5(VariantArray& args);
Variant decryptStreamRC5(VariantArray& args);
Variant encryptRC5(VariantArray& args);
Variant decryptRC5(VariantArray& args);

} // namespace kestro::api
