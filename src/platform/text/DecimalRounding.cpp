#include "platform/text/DecimalRounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestro::text {

namespace {

constexpr int kSignificant = 15;

// Whether the magnitude's last kept digit goes up by one. `cmpHalf` compares
// the dropped digits with one half of the last kept place.
bool roundsUp(DecimalRounding rule, bool negative, bool lastKeptOdd, bool droppedZero, int cmpHalf)
{
    switch (rule) {
    case DecimalRounding::None: return false;
    case DecimalRounding::HalfEven: return cmpHalf > 0 || (cmpHalf == 0 && lastKeptOdd);
    case DecimalRounding::HalfPos: return cmpHalf > 0 || (cmpHalf == 0 && !negative);
    case DecimalRounding::HalfNeg: return cmpHalf > 0 || (cmpHalf == 0 && negative);
    case DecimalRounding::HalfDown: return cmpHalf > 0;
    case DecimalRounding::HalfUp: return cmpHalf >= 0;
    case DecimalRounding::RndNeg: return !droppedZero && negative;
    case DecimalRounding::RndPos: return !droppedZero && !negative;
    case DecimalRounding::RndDown: return false;
    case DecimalRounding::RndUp: return !droppedZero;
    }
    return false;
}

} // namespace

double DecimalRoundExt(double value, int digits, DecimalRounding rule)
{
    if (rule == DecimalRounding::None || !std::isfinite(value) || value == 0)
        return value;
    digits = std::clamp(digits, -400, 400);

    // d.dddddddddddddde±x: the value as the user wrote it
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, std::fabs(value));
    std::string mantissa;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mantissa += *p;
    const int exponent = std::atoi(p + 1);
    const bool negative = value < 0;

    // Digits of places down to 10^-digits are kept; the rest is dropped.
    int kept = exponent + 1 + digits;
    if (kept >= kSignificant)
        return value;
    if (kept < 0) {
        mantissa.insert(0, std::size_t(-kept), '0');
        kept = 0;
    }
    std::int64_t whole = 0;
    for (int i = 0; i < kept; ++i) whole = whole * 10 + (mantissa[std::size_t(i)] - '0');
    const std::string dropped = mantissa.substr(std::size_t(kept));
    const bool droppedZero = dropped.find_first_not_of('0') == std::string::npos;
    int cmpHalf = dropped[0] < '5' ? -1 : dropped[0] > '5' ? 1 : 0;
    if (cmpHalf == 0 && dropped.find_first_not_of('0', 1) != std::string::npos) cmpHalf = 1;

    if (roundsUp(rule, negative, whole % 2 != 0, droppedZero, cmpHalf)) ++whole;
    if (whole == 0) return 0.0;
    // the decimal text read back: the nearest double to the rounded decimal
    std::snprintf(buf, sizeof buf, "%s%llde%d", negative ? "-" : "", static_cast<long long>(whole), -digits);
    return std::strtod(buf, nullptr);
}

} // namespace kestro::text
