#pragma once
// The library's Format: the customary Pascal specifiers over a Variant argument list.

#include "platform/core/Variant.h"

namespace kestro::pascal::lib {
// Raises EConvertError "Format '...' invalid or incompatible with argument"
// for a specifier that does not fit its argument or has none.
QString format(const QString& fmt, const VariantArray& args);

// FloatToStrF: `format` is ffGeneral, ffExponent, ffFixed, ffNumber or
// ffCurrency (0..4); the value is first rounded to `precision` significant
// digits; `digits` is the exponent's least number of digits (general,
// exponent) or the number of decimals (the others). A fixed form with more
// integer digits than `precision` turns into the exponent form.
QString floatToStrF(double v, int format, int precision, int digits);
}
