#include "distrib/ExtendedMath.h"

#include "distrib/ExtendedMathTables.h"

namespace tarnwick::distrib::detail {

namespace {

using Signed = __int128;

// The high 128 bits of the 256-bit product (floor).
Wide MulHigh(Wide a, Wide b)
{
    const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    const Wide p00 = static_cast<Wide>(a0) * b0, p01 = static_cast<Wide>(a0) * b1;
    const Wide p10 = static_cast<Wide>(a1) * b0, p11 = static_cast<Wide>(a1) * b1;
    const Wide middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    return p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

// (a b) / 2^128 of signed values, truncated toward zero.
Signed MulHighSigned(Signed a, Signed b)
{
    const bool negative = (a < 0) != (b < 0);
    const Wide m = MulHigh(static_cast<Wide>(a < 0 ? -a : a), static_cast<Wide>(b < 0 ? -b : b));
    return negative ? -static_cast<Signed>(m) : static_cast<Signed>(m);
}

struct Finite {
    bool negative;
    int exponent;             // value = significand 2^(exponent - 63)
    std::uint64_t significand; // integer bit set
};

Finite Normalise(ExtendedBits x)
{
    const int field = x.SignExponent & 0x7FFF;
    const int shift = __builtin_clzll(x.Significand);
    return {(x.SignExponent & 0x8000) != 0, (field == 0 ? 1 : field) - kExtendedBias - shift, x.Significand << shift};
}

constexpr ExtendedBits kOne{kIntegerBit, kExtendedBias};

} // namespace

// ln x = k ln 2 + ln m, m in [0.75, 1.5); ln m = ln(1 + r2) - ln c1 - ln c2 with c1 (10 bits)
// and c2 (22 bits) from tables, chosen so that 1 + r2 = m c1 c2 is exact and |r2| < 2^-13.9;
// ln(1 + r) = r (1 - r / 2 + ... - r^7 / 8) in fixed point, kept relative to r where the
// tables contribute nothing, so that arguments next to 1 keep their precision.
ExtendedBits LogBits(ExtendedBits x)
{
    if ((x.SignExponent & 0x7FFF) == 0x7FFF) return x; // +infinity
    const Finite f = Normalise(x);
    // m at scale 2^-64 (65 bits): the significand over 2^64 from 1.5 on (k one higher), else over 2^63.
    const bool high = f.significand >= 0xC000000000000000ull;
    const int k = f.exponent + (high ? 1 : 0);
    const Wide m = high ? static_cast<Wide>(f.significand) : static_cast<Wide>(f.significand) << 1;
    // Bucket of 1/64 from m's bits above 2^-6.
    const int i1 = static_cast<int>(m >> 58) - 48;
    const Wide a = m * tables::kLogFactor1[i1]; // 1 + r1 at scale 2^-74, exact
    const Signed d = static_cast<Signed>(a) - (static_cast<Signed>(1) << 74);
    const int i2 = static_cast<int>((d + (static_cast<Signed>(1) << 60)) >> 61); // round(r1 2^13)
    const Wide b = a * tables::kLogFactor2[i2 + 128];                             // 1 + r2 at scale 2^-96, exact
    const Signed r = (static_cast<Signed>(b) - (static_cast<Signed>(1) << 96)) << 32; // r2 at scale 2^-128

    // g = f(r) - 1 at scale 2^-127, f(r) = 1 - r / 2 + r^2 / 3 - ... - r^7 / 8.
    Signed t = static_cast<Signed>(tables::kReciprocal[6]);
    for (int n = 5; n >= 0; --n) t = static_cast<Signed>(tables::kReciprocal[n]) - MulHighSigned(r, t);
    const Signed g = -MulHighSigned(r, t);
    const bool rNegative = r < 0;
    const Wide rMagnitude = static_cast<Wide>(rNegative ? -r : r);
    // |r| f(r) relative to |r|: |r| = rn 2^(-128 - s), product p 2^(-127 - s).
    const int s = rMagnitude ? LeadingZeros(rMagnitude) : 0;
    const Wide rn = rMagnitude << s;
    const Wide p = MulHigh(rn, (static_cast<Wide>(1) << 127) + static_cast<Wide>(g));
    if (tables::kLogFactor1[i1] == 1024 && i2 == 0 && k == 0) return RoundToExtended(rNegative, p, -127 - s);

    // The sum at scale 2^-125, then with k ln 2 at scale 2^-112.
    const Signed series = static_cast<Signed>(s + 2 >= 128 ? 0 : p >> (s + 2));
    const Signed sum = static_cast<Signed>(tables::kMinusLogFactor1[i1]) + static_cast<Signed>(tables::kMinusLogFactor2[i2 + 128]) +
                       (rNegative ? -series : series);
    if (k == 0) return RoundToExtended(sum < 0, static_cast<Wide>(sum < 0 ? -sum : sum), -125);
    const Signed total = static_cast<Signed>(k) * static_cast<Signed>(tables::kLn2At112) + (sum >> 13);
    return RoundToExtended(total < 0, static_cast<Wide>(total < 0 ? -total : total), -112);
}

// e^x = 2^y, y = x / ln 2 = K + j1 / 128 + j2 / 16384 + g (0 <= g < 2^-14): 2^K times two
// table powers of two times e^(g ln 2) by its series to the 7th power, in fixed point.
ExtendedBits ExpBits(ExtendedBits x)
{
    const bool negative = x.SignExponent & 0x8000;
    if ((x.SignExponent & 0x7FFF) == 0x7FFF) return negative ? ExtendedBits{0, 0} : x; // +-infinity
    if (x.Significand == 0) return kOne;
    const Finite f = Normalise(x);
    if (f.exponent >= 14) return negative ? ExtendedBits{0, 0} : Infinity(false); // |x| >= 16384
    if (f.exponent < -70) return kOne; // 1 + x rounds to 1
    // y = |x| / ln 2 = P 2^(exponent - 190), P = significand * (1 / ln 2 at 2^-127), 192 bits.
    const Wide low = static_cast<Wide>(f.significand) * static_cast<std::uint64_t>(tables::kInverseLn2);
    const Wide high = static_cast<Wide>(f.significand) * static_cast<std::uint64_t>(tables::kInverseLn2 >> 64) + (low >> 64);
    // P = high 2^64 + (low mod 2^64): its top 64 bits, and its low 128 bits.
    const auto pTop = static_cast<std::uint64_t>(high >> 64);
    const Wide pLow = (high << 64) | static_cast<std::uint64_t>(low);
    const int wholeShift = 190 - f.exponent; // 177 ... 260
    long wholePart = wholeShift >= 192 ? 0 : static_cast<long>(pTop >> (wholeShift - 128));
    const int fractionShift = 62 - f.exponent; // 49 ... 132
    Wide fraction = fractionShift >= 128 ? static_cast<Wide>(pTop) >> (fractionShift - 128)
                                         : (pLow >> fractionShift) | (static_cast<Wide>(pTop) << (128 - fractionShift));
    if (negative) {
        wholePart = -wholePart;
        if (fraction != 0) {
            --wholePart;
            fraction = -fraction; // 1 - fraction, mod 2^128
        }
    }
    const int j1 = static_cast<int>(fraction >> 121);
    const int j2 = static_cast<int>(fraction >> 114) & 127;
    const Wide g = fraction & ((static_cast<Wide>(1) << 114) - 1);
    const Wide h = MulHigh(g, tables::kLn2); // g ln 2 at scale 2^-128, below 2^-14.5
    // e^h - 1 = h + h^2 (1/2 + h (1/6 + ...)) at scale 2^-128.
    Wide q = tables::kReciprocalFactorial[5];
    for (int n = 4; n >= 0; --n) q = tables::kReciprocalFactorial[n] + MulHigh(h, q);
    const Wide expMinusOne = h + MulHigh(h, MulHigh(h, q));
    const Wide e = (static_cast<Wide>(1) << 127) + (expMinusOne >> 1); // scale 2^-127
    const Wide powers = MulHigh(tables::kPowerOfTwo1[j1], tables::kPowerOfTwo2[j2]) << 1;
    const Wide result = MulHigh(powers, e) << 1; // in [1, 2) at scale 2^-127
    if (wholePart > 16384) return Infinity(false);
    if (wholePart < -16600) return {0, 0};
    return RoundToExtended(false, result, static_cast<int>(wholePart) - 127);
}

} // namespace tarnwick::distrib::detail
