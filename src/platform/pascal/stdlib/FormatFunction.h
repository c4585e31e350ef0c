#pragma once
// The library's Format: the customary Pascal specifiers over a Variant argument list.

#include "platform/core/Variant.h"

namespace kestro::pascal::lib {
// Raises EConvertError "Format '...' invalid or incompatible with argument"
// for a specifier that does not fit its argument or has none.
QString format(const QString& fmt, const VariantArray& args);
}
