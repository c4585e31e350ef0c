#pragma once
// The script's RC5 functions (file, stream and text forms), served from the
// text layer's cipher.

#include "platform/core/Variant.h"

namespace kestro::api {

Variant encryptFileRC5(VariantArray& args);
Variant decryptFileRC5(VariantArray& args);
Variant encryptStreamRC5(VariantArray& args);
Variant decryptStreamRC5(VariantArray& args);
Variant encryptRC5(VariantArray& args);
Variant decryptRC5(VariantArray& args);

} // namespace kestro::api
