#pragma once
// Rounding a double to a number of decimal fraction digits by one of ten
// rules. Ties are judged on the value as written with 15 significant
// digits, so 2.675 (stored as 2.67499999…) is a tie; the rounding itself is
// done on those decimal digits, not on the binary value.

namespace kestro::text {

// The order is the script enumeration's (drNone .. drRndUp).
enum class DecimalRounding {
    None,     // the value unchanged
    HalfEven, // nearest; a tie to the even digit
    HalfPos,  // nearest; a tie towards plus infinity
    HalfNeg,  // nearest; a tie towards minus infinity
    HalfDown, // nearest; a tie towards zero
    HalfUp,   // nearest; a tie away from zero
    RndNeg,   // towards minus infinity
    RndPos,   // towards plus infinity
    RndDown,  // towards zero
    RndUp,    // away from zero
};

// `value` rounded to `digits` fraction digits (a negative count rounds to
// tens, hundreds, ...). Infinities and NaN come back unchanged.
double DecimalRoundExt(double value, int digits, DecimalRounding rule);

} // namespace kestro::text
