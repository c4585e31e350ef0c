#pragma once
// The remainder of an Integer by a constant without a division: the
// constant's reciprocal, made once with the code, is multiplied in. Exact
// for every 32-bit dividend and divisor; `a mod k` keeps the sign of a.

#include <cstdint>

namespace kestro::pascal::remainder {

inline std::uint32_t magnitude(std::int32_t k) { return k < 0 ? 0u - std::uint32_t(k) : std::uint32_t(k); }

// 2^64 / |k| rounded up, as 64 fraction bits (wraps to 0 for |k| = 1,
// which gives the remainder 0 as it should)
inline std::uint64_t reciprocal(std::int32_t k) { return ~std::uint64_t(0) / magnitude(k) + 1; }

inline std::int32_t of(std::int32_t a, std::int32_t k, std::uint64_t reciprocal)
{
    const std::uint32_t u = a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a);
    const std::uint64_t fraction = reciprocal * u;   // the fraction part of u / |k|
    const auto r = std::uint32_t((static_cast<unsigned __int128>(fraction) * magnitude(k)) >> 64);
    return a < 0 ? -std::int32_t(r) : std::int32_t(r);
}

// The reciprocal kept in two code words.
inline std::int32_t lowHalf(std::uint64_t m) { return std::int32_t(std::uint32_t(m)); }
inline std::int32_t highHalf(std::uint64_t m) { return std::int32_t(std::uint32_t(m >> 32)); }
inline std::uint64_t joined(std::int32_t low, std::int32_t high) { return std::uint64_t(std::uint32_t(high)) << 32 | std::uint32_t(low); }

} // namespace kestro::pascal::remainder
