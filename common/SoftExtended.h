#pragma once
// The x87 80-bit extended type in software, for compilers whose long double is something else:
// 64-bit significand, exponents -16382..16383, round to nearest even, gradual underflow, and
// infinities and NaNs as the x87 produces them at 64-bit precision (an invalid operation gives
// the negative quiet NaN 0xC000000000000000; a NaN operand comes back quieted, of two the one
// with the larger significand). Arithmetic on the fields with 128-bit integers only.
#include <bit>
#include <cmath>
#include <compare>
#include <type_traits>
#include <concepts>
#include <cstdint>

#include "common/ExtendedBits.h"

namespace tarnwick::distrib {

class SoftExtended {
public:
    constexpr SoftExtended() = default;
    // Exact from any integer or double; from a long double rounded to 64 bits (exact where
    // long double has at most 64).
    template <std::integral T>
    constexpr SoftExtended(T value) : SoftExtended(FromInteger(value < 0, value < 0 ? 0ull - static_cast<std::uint64_t>(value)
                                                                                 : static_cast<std::uint64_t>(value)))
    {
    }
    constexpr SoftExtended(double value) : SoftExtended(FromDouble(value)) {}
    constexpr SoftExtended(float value) : SoftExtended(FromDouble(value)) {}
    constexpr SoftExtended(long double value) : SoftExtended(FromLongDouble(value)) {}

    static constexpr SoftExtended FromBits(ExtendedBits bits)
    {
        SoftExtended x;
        x.bits_ = bits;
        return x;
    }
    constexpr ExtendedBits Bits() const { return bits_; }

    explicit operator double() const;
    explicit operator float() const { return static_cast<float>(static_cast<double>(*this)); }
    explicit operator long double() const;
    // To an integer toward zero, as static_cast does (in range; out of range as the x87 stores it).
    template <std::integral T>
    explicit operator T() const
    {
        if constexpr (std::is_signed_v<T>) return static_cast<T>(ToInt64());
        else return static_cast<T>(ToUInt64());
    }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator-(SoftExtended a)
    {
        a.bits_.SignExponent ^= 0x8000;
        return a;
    }
    friend constexpr SoftExtended operator+(SoftExtended a) { return a; }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == std::partial_ordering::equivalent; }
    friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) { return Compare(a, b); }

    constexpr bool IsNaN() const
    {
        return (bits_.SignExponent & 0x7FFF) == 0x7FFF && (bits_.Significand << 1) != 0;
    }
    constexpr bool IsInfinite() const
    {
        return (bits_.SignExponent & 0x7FFF) == 0x7FFF && (bits_.Significand << 1) == 0;
    }
    constexpr bool Negative() const { return bits_.SignExponent & 0x8000; }

    static std::partial_ordering Compare(SoftExtended a, SoftExtended b);

private:
    std::int64_t ToInt64() const;
    std::uint64_t ToUInt64() const;
    static constexpr SoftExtended FromInteger(bool negative, std::uint64_t magnitude)
    {
        SoftExtended x;
        if (magnitude == 0) {
            x.bits_ = {0, 0};
            return x;
        }
        const int shift = __builtin_clzll(magnitude);
        x.bits_ = {magnitude << shift,
                   static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (63 - shift + detail::kExtendedBias))};
        return x;
    }
    static constexpr SoftExtended FromDouble(double v)
    {
        const auto b = std::bit_cast<std::uint64_t>(v);
        const bool negative = b >> 63;
        const int field = static_cast<int>((b >> 52) & 0x7FF);
        const std::uint64_t fraction = b & 0xFFFFFFFFFFFFFull;
        SoftExtended x;
        const std::uint16_t sign = negative ? 0x8000 : 0;
        if (field == 0x7FF) { // infinity, or a NaN made quiet
            x.bits_ = {detail::kIntegerBit | (fraction ? (0x4000000000000000ull | fraction << 11) : 0),
                       static_cast<std::uint16_t>(sign | 0x7FFF)};
            return x;
        }
        if (field == 0) {
            if (fraction == 0) {
                x.bits_ = {0, sign};
                return x;
            }
            const int shift = __builtin_clzll(fraction);
            x.bits_ = {fraction << shift, static_cast<std::uint16_t>(sign | (-1011 - shift + detail::kExtendedBias))};
            return x;
        }
        x.bits_ = {detail::kIntegerBit | fraction << 11, static_cast<std::uint16_t>(sign | (field - 1023 + detail::kExtendedBias))};
        return x;
    }
    // Where long double has more than 64 bits, rounded to nearest even; by exact scaling by
    // powers of two when evaluated for a constant.
    static constexpr SoftExtended FromLongDouble(long double v)
    {
        SoftExtended x;
        if (v != v) {
            x.bits_ = {0xC000000000000000ull, 0xFFFF};
            return x;
        }
        const bool negative = v < 0 || (v == 0 && 1 / v < 0);
        if (negative) v = -v;
        if (v == 0) {
            x.bits_ = {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)};
            return x;
        }
        if (v > 1.18973149535723176502e+4932L || v - v != 0) { // infinite, or beyond the format
            x.bits_ = detail::Infinity(negative);
            return x;
        }
        int e = 0; // v = m 2^e with m in [2^63, 2^64)
        if (std::is_constant_evaluated()) {
            while (v >= 0x1p64L) {
                v /= 0x1p64L;
                e += 64;
            }
            while (v < 0x1p63L) {
                v *= 2;
                --e;
            }
        } else {
            v = std::frexp(v, &e) * 0x1p64L;
            e -= 64;
        }
        const auto whole = static_cast<std::uint64_t>(v);
        const long double rest = (v - static_cast<long double>(whole)) * 0x1p62L;
        auto guard = static_cast<detail::Wide>(static_cast<std::uint64_t>(rest));
        if (rest != static_cast<long double>(static_cast<std::uint64_t>(rest))) guard |= 1; // sticky
        x.bits_ = detail::RoundToExtended(negative, (static_cast<detail::Wide>(whole) << 62) | guard, e - 62);
        return x;
    }

    ExtendedBits bits_{};
};

// Mixed operands: the other operand converted exactly (an integer or a double), then the
// extended operation, as with long double.
template <typename T>
concept SoftExtendedOperand = std::integral<T> || std::floating_point<T>;
#define TARNWICK_SOFT_MIXED(op)                                                                    \
    template <SoftExtendedOperand T>                                                              \
    inline auto operator op(SoftExtended a, T b) { return a op SoftExtended(b); }                  \
    template <SoftExtendedOperand T>                                                              \
    inline auto operator op(T a, SoftExtended b) { return SoftExtended(a) op b; }
TARNWICK_SOFT_MIXED(+)
TARNWICK_SOFT_MIXED(-)
TARNWICK_SOFT_MIXED(*)
TARNWICK_SOFT_MIXED(/)
TARNWICK_SOFT_MIXED(==)
TARNWICK_SOFT_MIXED(<=>)
#undef TARNWICK_SOFT_MIXED

SoftExtended sqrt(SoftExtended x);
SoftExtended trunc(SoftExtended x);
inline SoftExtended fabs(SoftExtended x) { return SoftExtended::FromBits({x.Bits().Significand, static_cast<std::uint16_t>(x.Bits().SignExponent & 0x7FFF)}); }
inline bool isnan(SoftExtended x) { return x.IsNaN(); }
inline bool isinf(SoftExtended x) { return x.IsInfinite(); }
inline bool isfinite(SoftExtended x) { return (x.Bits().SignExponent & 0x7FFF) != 0x7FFF; }
inline bool signbit(SoftExtended x) { return x.Negative(); }

} // namespace tarnwick::distrib
