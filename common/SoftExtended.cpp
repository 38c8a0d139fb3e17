#include "common/SoftExtended.h"

#include <cfloat>
#include <cmath>

namespace tarnwick::distrib {

using detail::kExtendedBias;
using detail::kIntegerBit;
using detail::RoundToExtended;
using detail::Wide;

namespace {

constexpr ExtendedBits kIndefinite{0xC000000000000000ull, 0xFFFF}; // the x87's invalid-operation NaN
constexpr std::uint64_t kQuietBit = 0x4000000000000000ull;

// A finite value as significand * 2^(exponent - 63), the significand normalised (integer bit
// set) unless the value is zero.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

Unpacked Unpack(ExtendedBits b)
{
    const bool negative = b.SignExponent & 0x8000;
    const int field = b.SignExponent & 0x7FFF;
    std::uint64_t s = b.Significand;
    if (s == 0) return {negative, 0, 0};
    int e = (field == 0 ? 1 : field) - kExtendedBias;
    const int shift = __builtin_clzll(s);
    return {negative, e - shift, s << shift};
}

bool IsSpecial(ExtendedBits b) { return (b.SignExponent & 0x7FFF) == 0x7FFF; }
bool IsNaNBits(ExtendedBits b) { return IsSpecial(b) && (b.Significand << 1) != 0; }
bool IsZeroBits(ExtendedBits b) { return b.Significand == 0; }

SoftExtended Make(ExtendedBits b) { return SoftExtended::FromBits(b); }

// A NaN operand comes back quieted; of two NaNs the one with the larger significand.
SoftExtended PropagateNaN(ExtendedBits a, ExtendedBits b)
{
    ExtendedBits r;
    if (IsNaNBits(a) && IsNaNBits(b)) {
        const std::uint64_t sa = a.Significand | kQuietBit, sb = b.Significand | kQuietBit;
        if (sa != sb) r = sa > sb ? a : b;
        else r = (a.Significand & kQuietBit) || !(b.Significand & kQuietBit) ? a : b;
    } else {
        r = IsNaNBits(a) ? a : b;
    }
    r.Significand |= kQuietBit;
    return Make(r);
}

// a >> n with every bit shifted out folded into the last bit.
Wide ShiftRightJam(Wide a, int n)
{
    if (n <= 0) return a;
    if (n >= 128) return a != 0 ? 1 : 0;
    const Wide out = a & ((Wide{1} << n) - 1);
    return (a >> n) | (out != 0 ? 1 : 0);
}

SoftExtended AddMagnitudes(ExtendedBits a, ExtendedBits b, bool negateB)
{
    const bool aNaN = IsNaNBits(a), bNaN = IsNaNBits(b);
    if (aNaN || bNaN) return PropagateNaN(a, b);
    if (negateB) b.SignExponent ^= 0x8000;
    const bool aInf = IsSpecial(a), bInf = IsSpecial(b);
    if (aInf || bInf) {
        if (aInf && bInf && ((a.SignExponent ^ b.SignExponent) & 0x8000)) return Make(kIndefinite);
        return Make(aInf ? a : b);
    }
    if (IsZeroBits(a) && IsZeroBits(b)) {
        // Round to nearest: -0 only when both are -0.
        return Make({0, static_cast<std::uint16_t>(a.SignExponent & b.SignExponent & 0x8000)});
    }
    if (IsZeroBits(b)) return Make(a);
    if (IsZeroBits(a)) return Make(b);
    Unpacked x = Unpack(a), y = Unpack(b);
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) std::swap(x, y);
    // 64 guard bits below each significand; the smaller one shifted with a sticky bit.
    const Wide mx = static_cast<Wide>(x.significand) << 62;
    const Wide my = ShiftRightJam(static_cast<Wide>(y.significand) << 62, x.exponent - y.exponent);
    if (x.negative == y.negative) return Make(RoundToExtended(x.negative, mx + my, x.exponent - 63 - 62));
    const Wide d = mx - my;
    if (d == 0) return Make({0, 0});
    return Make(RoundToExtended(x.negative, d, x.exponent - 63 - 62));
}

} // namespace

SoftExtended operator+(SoftExtended a, SoftExtended b) { return AddMagnitudes(a.Bits(), b.Bits(), false); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return AddMagnitudes(a.Bits(), b.Bits(), true); }

SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const ExtendedBits x = a.Bits(), y = b.Bits();
    if (IsNaNBits(x) || IsNaNBits(y)) return PropagateNaN(x, y);
    const bool negative = (x.SignExponent ^ y.SignExponent) & 0x8000;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (IsSpecial(x) || IsSpecial(y)) {
        if (IsZeroBits(x) || IsZeroBits(y)) return Make(kIndefinite);
        return Make(detail::Infinity(negative));
    }
    if (IsZeroBits(x) || IsZeroBits(y)) return Make({0, sign});
    const Unpacked ux = Unpack(x), uy = Unpack(y);
    const Wide product = static_cast<Wide>(ux.significand) * uy.significand;
    return Make(RoundToExtended(negative, product, ux.exponent + uy.exponent - 126));
}

SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    const ExtendedBits x = a.Bits(), y = b.Bits();
    if (IsNaNBits(x) || IsNaNBits(y)) return PropagateNaN(x, y);
    const bool negative = (x.SignExponent ^ y.SignExponent) & 0x8000;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    const bool xInf = IsSpecial(x), yInf = IsSpecial(y);
    if (xInf) return Make(yInf ? kIndefinite : detail::Infinity(negative));
    if (yInf) return Make({0, sign});
    if (IsZeroBits(y)) return Make(IsZeroBits(x) ? kIndefinite : detail::Infinity(negative));
    if (IsZeroBits(x)) return Make({0, sign});
    const Unpacked ux = Unpack(x), uy = Unpack(y);
    // Quotient of 64 bits, then 64 more from the remainder; what remains is sticky.
    int exponent = ux.exponent - uy.exponent;
    Wide numerator = static_cast<Wide>(ux.significand) << 64;
    if (ux.significand >= uy.significand) {
        numerator >>= 1;
        exponent += 1;
    }
    const std::uint64_t high = static_cast<std::uint64_t>(numerator / uy.significand);
    const Wide remainder = numerator % uy.significand;
    const Wide next = remainder << 64;
    const std::uint64_t low = static_cast<std::uint64_t>(next / uy.significand);
    const bool sticky = next % uy.significand != 0;
    // high is in [2^63, 2^64): the quotient is (high + low 2^-64) 2^(exponent - 64) ...
    const Wide magnitude = (static_cast<Wide>(high) << 64 | low) | (sticky ? 1 : 0);
    return Make(RoundToExtended(negative, magnitude, exponent - 1 - 127));
}

SoftExtended sqrt(SoftExtended value)
{
    const ExtendedBits x = value.Bits();
    if (IsNaNBits(x)) return PropagateNaN(x, x);
    if (IsZeroBits(x)) return value; // keeps the sign of zero
    if (x.SignExponent & 0x8000) return Make(kIndefinite);
    if (IsSpecial(x)) return value;
    const Unpacked u = Unpack(x);
    // value = s 2^(e - 63); take N = s 2^k with e - 63 - k even and N of 127 or 128 bits, whose
    // integer square root has 64 bits.
    int k = 64;
    if (((u.exponent - 63 - k) & 1) != 0) k = 63;
    const Wide n = static_cast<Wide>(u.significand) << k;
    const int rootExponent = (u.exponent - 63 - k) / 2; // exact: even
    const double estimate = std::sqrt(static_cast<double>(n));
    auto root = estimate >= 0x1p64 ? ~0ull : static_cast<std::uint64_t>(estimate);
    // Newton from the double estimate, then settle the last unit on the integers.
    if (root != 0) {
        const Wide r = (static_cast<Wide>(root) + n / root) >> 1;
        root = r >> 64 ? ~0ull : static_cast<std::uint64_t>(r);
    }
    while (static_cast<Wide>(root) * root > n) --root;
    while (root != ~0ull && static_cast<Wide>(root + 1) * (root + 1) <= n) ++root;
    const Wide remainder = n - static_cast<Wide>(root) * root;
    // No square root is a midpoint: round up exactly when N exceeds (root + 1/2)^2.
    std::uint64_t significand = root;
    int exponent = rootExponent + 63;
    if (remainder > root) {
        if (++significand == 0) {
            significand = kIntegerBit;
            ++exponent;
        }
    }
    return Make({significand, static_cast<std::uint16_t>(exponent + kExtendedBias)});
}

SoftExtended trunc(SoftExtended value)
{
    const ExtendedBits x = value.Bits();
    if (IsSpecial(x) || IsZeroBits(x)) return value;
    const int e = (x.SignExponent & 0x7FFF) - kExtendedBias; // unbiased, of a normal value
    if ((x.SignExponent & 0x7FFF) == 0 || e < 0) return Make({0, static_cast<std::uint16_t>(x.SignExponent & 0x8000)});
    if (e >= 63) return value;
    const std::uint64_t mask = ~0ull << (63 - e);
    return Make({x.Significand & mask, x.SignExponent});
}

std::partial_ordering SoftExtended::Compare(SoftExtended a, SoftExtended b)
{
    const ExtendedBits x = a.bits_, y = b.bits_;
    if (IsNaNBits(x) || IsNaNBits(y)) return std::partial_ordering::unordered;
    // Sign and magnitude as one key: biased exponent, then significand (normalised or subnormal).
    const auto key = [](ExtendedBits v) -> __int128 {
        if (v.Significand == 0) return 0;
        const __int128 magnitude = static_cast<__int128>(static_cast<Wide>(v.SignExponent & 0x7FFF) << 64 | v.Significand);
        return (v.SignExponent & 0x8000) ? -magnitude : magnitude;
    };
    const __int128 kx = key(x), ky = key(y);
    if (kx < ky) return std::partial_ordering::less;
    if (kx > ky) return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

SoftExtended::operator double() const
{
    const ExtendedBits x = bits_;
    const std::uint64_t sign = static_cast<std::uint64_t>(x.SignExponent >> 15) << 63;
    if (IsSpecial(x)) {
        if ((x.Significand << 1) == 0) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
        return std::bit_cast<double>(sign | 0x7FF8000000000000ull | ((x.Significand << 1) >> 12));
    }
    if (IsZeroBits(x)) return std::bit_cast<double>(sign);
    const Unpacked u = Unpack(x);
    // Round to 53 bits, or fewer below the normal range of double.
    int e = u.exponent;
    int drop = 11;
    if (e < -1022) drop += -1022 - e;
    if (drop > 64) return std::bit_cast<double>(sign); // below half the least subnormal
    std::uint64_t kept = drop == 64 ? 0 : u.significand >> drop;
    const Wide rest = static_cast<Wide>(u.significand) & ((Wide{1} << drop) - 1);
    const Wide half = Wide{1} << (drop - 1);
    if (rest > half || (rest == half && (kept & 1))) ++kept;
    if (drop == 11) {
        if (kept >> 53) {
            kept >>= 1;
            ++e;
        }
        if (e > 1023) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
        return std::bit_cast<double>(sign | static_cast<std::uint64_t>(e + 1023) << 52 | (kept & 0xFFFFFFFFFFFFFull));
    }
    // Subnormal (a carry into bit 52 gives the least normal, as the field arithmetic does).
    return std::bit_cast<double>(sign | kept);
}

// Numbers are printed through the C library's long double printf, so it must hold every
// extended value exactly: the x87 type itself, or IEEE binary128 (WebAssembly, AArch64 Linux).
static_assert(LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384,
              "printing an extended value needs a long double of at least 64 significand bits and the x87's exponent range");

SoftExtended::operator long double() const
{
    if (IsSpecial(bits_) || IsZeroBits(bits_)) return static_cast<double>(*this); // exact
    const Unpacked u = Unpack(bits_);
    const long double magnitude = std::ldexp(static_cast<long double>(u.significand), u.exponent - 63);
    return u.negative ? -magnitude : magnitude;
}

std::int64_t SoftExtended::ToInt64() const
{
    const ExtendedBits x = bits_;
    if (IsSpecial(x)) return INT64_MIN; // the x87's integer indefinite
    const Unpacked u = Unpack(x);
    if (u.significand == 0 || u.exponent < 0) return 0;
    if (u.exponent >= 63) return INT64_MIN; // -2^63 itself, or out of range
    const auto magnitude = static_cast<std::int64_t>(u.significand >> (63 - u.exponent));
    return u.negative ? -magnitude : magnitude;
}

std::uint64_t SoftExtended::ToUInt64() const
{
    const ExtendedBits x = bits_;
    if (IsSpecial(x)) return 0;
    const Unpacked u = Unpack(x);
    if (u.significand == 0 || u.exponent < 0 || u.negative) return 0;
    if (u.exponent > 63) return 0;
    return u.significand >> (63 - u.exponent);
}

} // namespace tarnwick::distrib
