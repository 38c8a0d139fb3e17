#pragma once
// The x87 80-bit extended format as fields: a 64-bit significand with an explicit integer
// bit, and sign and 15-bit biased exponent in 16 bits. Rounding a wide value to it, round to
// nearest even, with gradual underflow as the x87 does at 64-bit precision.
#include <cstdint>

namespace tarnwick::distrib {

struct ExtendedBits {
    std::uint64_t Significand = 0;
    std::uint16_t SignExponent = 0;
    friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

namespace detail {

using Wide = unsigned __int128;

inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedMaxExponent = 0x7FFF;
inline constexpr std::uint64_t kIntegerBit = 0x8000000000000000ull;

constexpr int LeadingZeros(Wide x)
{
    const auto high = static_cast<std::uint64_t>(x >> 64);
    if (high) return __builtin_clzll(high);
    const auto low = static_cast<std::uint64_t>(x);
    return low ? 64 + __builtin_clzll(low) : 128;
}

constexpr ExtendedBits Infinity(bool negative)
{
    return {kIntegerBit, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | kExtendedMaxExponent)};
}

// The extended value nearest to (-1)^negative * magnitude * 2^exponent2, ties to even; bits of
// the exact value below the magnitude's last bit must be folded into that last bit (sticky),
// which is all rounding needs since the magnitude keeps at least two bits beyond the 64.
// Beyond the largest finite value, infinity.
constexpr ExtendedBits RoundToExtended(bool negative, Wide magnitude, int exponent2)
{
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (magnitude == 0) return {0, sign};
    const int shift = LeadingZeros(magnitude);
    magnitude <<= shift;
    // The value is now magnitude * 2^(e - 127) with the leading bit at 127: unbiased exponent e.
    long e = static_cast<long>(exponent2) - shift + 127;
    int drop = 64; // bits below the significand
    if (e < 1 - kExtendedBias) {
        // Subnormal: fewer significand bits, the exponent field 0 (or 1 if rounding carries).
        const long extra = (1 - kExtendedBias) - e;
        if (extra > 64) {
            // Below half the smallest subnormal (or exactly half: ties to even gives 0).
            return {0, sign};
        }
        drop += static_cast<int>(extra);
        e = 1 - kExtendedBias;
    }
    Wide kept = drop >= 128 ? 0 : magnitude >> drop;
    const Wide half = Wide{1} << (drop - 1);
    const Wide rest = drop >= 128 ? magnitude : magnitude & ((Wide{1} << drop) - 1);
    if (rest > half || (rest == half && (kept & 1))) ++kept;
    if (kept >> 64) { // carried to 2^64
        kept >>= 1;
        ++e;
    }
    auto significand = static_cast<std::uint64_t>(kept);
    if (e > kExtendedBias) return Infinity(negative);
    if (!(significand & kIntegerBit)) return {significand, sign}; // subnormal or zero
    return {significand, static_cast<std::uint16_t>(sign | (e + kExtendedBias))};
}

} // namespace detail
} // namespace tarnwick::distrib
