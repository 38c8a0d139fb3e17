// The extended type in software against the x87, and the portable logarithm and exponential
// against correctly rounded values computed independently (scripts/extended-math-tables.py).
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>

#include "distrib/Constants.h"
#include "common/Extended.h"
#include "distrib/ExtendedMath.h"
#include "common/SoftExtended.h"

namespace tarnwick::distrib {
namespace {

// Drives two kinds of check over ExtendedBits values. The table tests feed stored arguments to
// LogBits and ExpBits and compare the returned bits with stored answers, or pin special arguments
// and constants. Where long double has a 64-bit significand on x86, further tests run the same
// random operands through SoftExtended and the processor and compare the results. In the struct,
// Log selects logarithm or exponential, the next four fields are the argument and answer, and
// NearHalfway loosens the comparison. The included rows are aggregate-initialised, so the field
// order must match theirs.
struct ExpectedRow {
    bool Log;
    std::uint64_t Significand;
    std::uint16_t SignExponent;
    std::uint64_t ResultSignificand;
    std::uint16_t ResultSignExponent;
    bool NearHalfway;
};

constexpr ExpectedRow kExpected[] = {
#include "tests/distrib/LnExpExpected.inc"
};

// The extended number next above (toward +infinity) a positive finite one.
ExtendedBits NextUp(ExtendedBits b)
{
    // A full significand carries into the exponent. For the largest finite value, exponent 0x7FFE
    // becomes 0x7FFF with only the top bit set, which is infinity.
    if (b.Significand == ~0ull) return {0x8000000000000000ull, static_cast<std::uint16_t>(b.SignExponent + 1)};
    // The largest subnormal needs its own case: adding 1 sets the integer bit, and the smallest
    // normal number is encoded with exponent 1, not 0.
    if (b.Significand == 0x7FFFFFFFFFFFFFFFull && (b.SignExponent & 0x7FFF) == 0)
        return {0x8000000000000000ull, static_cast<std::uint16_t>(b.SignExponent + 1)};
    return {b.Significand + 1, b.SignExponent};
}

std::string Hex(ExtendedBits b)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.SignExponent, static_cast<unsigned long long>(b.Significand));
    return text;
}

TEST(PortableLogExp, MatchCorrectlyRoundedValues)
{
    int wrong = 0;
    for (const ExpectedRow& row : kExpected) {
        const ExtendedBits x{row.Significand, row.SignExponent};
        const ExtendedBits want{row.ResultSignificand, row.ResultSignExponent};
        const ExtendedBits got = row.Log ? detail::LogBits(x) : detail::ExpBits(x);
        if (got == want) continue;
        // Within 2^-36 units of a halfway point either neighbour is accepted.
        const ExtendedBits magnitude{got.Significand, static_cast<std::uint16_t>(got.SignExponent & 0x7FFF)};
        const ExtendedBits wantMagnitude{want.Significand, static_cast<std::uint16_t>(want.SignExponent & 0x7FFF)};
        // NextUp only handles positive values, so signs are compared separately and both
        // directions are tried on magnitudes.
        const bool neighbour = (got.SignExponent & 0x8000) == (want.SignExponent & 0x8000) &&
                               (NextUp(magnitude) == wantMagnitude || NextUp(wantMagnitude) == magnitude);
        if (row.NearHalfway && neighbour) continue;
        // Every mismatch is counted but only the first ten are printed, so a broad failure stays
        // readable while the final check still reports the total.
        if (++wrong <= 10)
            ADD_FAILURE() << (row.Log ? "ln " : "exp ") << Hex(x) << " gives " << Hex(got) << ", correctly rounded " << Hex(want);
    }
    EXPECT_EQ(wrong, 0) << "of " << std::size(kExpected);
}

TEST(PortableLogExp, SpecialArgumentsAndRange)
{
    // The format stores its leading 1 explicitly and biases the exponent by 0x3FFF, so 1.0 has
    // just the top significand bit set.
    const ExtendedBits one{0x8000000000000000ull, 0x3FFF}, zero{0, 0}, infinity{0x8000000000000000ull, 0x7FFF};
    EXPECT_EQ(detail::LogBits(one), zero);
    EXPECT_EQ(detail::LogBits(infinity), infinity);
    EXPECT_EQ(detail::ExpBits(zero), one);
    EXPECT_EQ(detail::ExpBits(ExtendedBits{0, 0x8000}), one);
    EXPECT_EQ(detail::ExpBits(infinity), infinity);
    EXPECT_EQ(detail::ExpBits(ExtendedBits{infinity.Significand, 0xFFFF}), zero);
    // ln of the largest finite value, e^11356.6 overflows, e^-11390 is subnormal, e^-11500 is 0.
    EXPECT_EQ(detail::LogBits(ExtendedBits{~0ull, 0x7FFE}), (ExtendedBits{0xb17217f7d1cf79acull, 0x400c}));
    EXPECT_EQ(detail::ExpBits(ToBits(Extended(11356.6))), infinity);
    // The smallest normal is about e^-11355.1 and the smallest subnormal about e^-11398.8, so this
    // result must have a zero exponent field and a nonzero significand.
    const ExtendedBits tiny = detail::ExpBits(ToBits(Extended(-11390)));
    EXPECT_EQ(tiny.SignExponent, 0);
    EXPECT_NE(tiny.Significand, 0u);
    EXPECT_EQ(detail::ExpBits(ToBits(Extended(-11500))), zero);
}

TEST(ExtendedConstants, HaveTheX87Bits)
{
    // The literals converted where long double is another format too (binary128 rounds twice).
    EXPECT_EQ(ToBits(detail::kTolerance), (ExtendedBits{0xafebff0bcb24aaffull, 0x3fd9}));
    EXPECT_EQ(ToBits(detail::kUniformScale), (ExtendedBits{0x8000003a88606e1dull, 0x3fe0}));
    EXPECT_EQ(ToBits(detail::kTwoPi), (ExtendedBits{0xc90fdaa22168c235ull, 0x4001}));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// Only ten bytes of a long double carry its value. Copying exactly those keeps padding out of the
// comparison.
ExtendedBits X87(long double x)
{
    ExtendedBits b;
    std::memcpy(&b.Significand, &x, 8);
    std::memcpy(&b.SignExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    return b;
}
long double X87(ExtendedBits b)
{
    long double x = 0;
    std::memcpy(&x, &b.Significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &b.SignExponent, 2);
    return x;
}

// Operands from every region the format has: random significands at any exponent, near 1,
// subnormals, zeros, infinities, NaNs and the ends of the range.
ExtendedBits RandomOperand(std::mt19937_64& random)
{
    // The integer bit is forced on because a nonzero exponent without it is an encoding the x87
    // rejects as invalid.
    const std::uint64_t s = random() | 0x8000000000000000ull;
    const std::uint16_t sign = (random() & 1) ? 0x8000 : 0;
    switch (random() % 16) {
    // The random shift thins out the high bits, so small subnormals turn up as well as large ones;
    // the final mask clears the integer bit.
    case 0: return {s & (random() >> (random() % 64)) & 0x7FFFFFFFFFFFFFFFull, sign}; // subnormal or zero
    case 1: return {0, sign};
    case 2: return {0x8000000000000000ull, static_cast<std::uint16_t>(sign | 0x7FFF)};
    case 3: return {s | 0x4000000000000000ull, static_cast<std::uint16_t>(sign | 0x7FFF)}; // quiet NaN
    // Exponents 0x7FFB to 0x7FFE make sums and products overflow; the next case, with exponents 1
    // to 4, makes results underflow.
    case 4: return {s, static_cast<std::uint16_t>(sign | (0x7FFE - random() % 4))};
    case 5: return {s, static_cast<std::uint16_t>(sign | (1 + random() % 4))};
    // Exponents 0x3FF7 to 0x4006 lie close together, so additions and subtractions overlap and
    // cancel. Three of sixteen draws land here.
    case 6: case 7: case 8: return {s, static_cast<std::uint16_t>(sign | (0x3FFF - 8 + random() % 16))};
    // The shift binds before the mask, clearing up to 63 low bits. Short significands favour exact
    // results and ties.
    case 9: return {s & ~0ull << (random() % 64), static_cast<std::uint16_t>(sign | (0x3FFF + random() % 64))}; // short
    default: return {s, static_cast<std::uint16_t>(sign | (1 + random() % 0x7FFE))};
    }
}

TEST(SoftExtended, MatchesTheX87BitForBit)
{
    // The fixed seed repeats the same operand sequence on each run, so a reported failure can be
    // reproduced.
    std::mt19937_64 random(27);
    int wrong = 0;
    // Comparing bits rather than long doubles lets equal NaNs match and tells -0 from +0. The
    // counter is shared with the checks below that do not use this helper.
    const auto check = [&](const char* what, ExtendedBits a, ExtendedBits b, ExtendedBits soft, ExtendedBits x87) {
        if (soft == x87 || ++wrong > 10) return;
        ADD_FAILURE() << what << " " << Hex(a) << " " << Hex(b) << ": software " << Hex(soft) << ", x87 " << Hex(x87);
    };
    for (int i = 0; i < 400000; ++i) {
        const ExtendedBits a = RandomOperand(random), b = RandomOperand(random);
        const SoftExtended sa = SoftExtended::FromBits(a), sb = SoftExtended::FromBits(b);
        const long double xa = X87(a), xb = X87(b);
        check("+", a, b, (sa + sb).Bits(), X87(xa + xb));
        check("-", a, b, (sa - sb).Bits(), X87(xa - xb));
        check("*", a, b, (sa * sb).Bits(), X87(xa * xb));
        check("/", a, b, (sa / sb).Bits(), X87(xa / xb));
        check("sqrt", a, a, sqrt(sa).Bits(), X87(__builtin_sqrtl(xa)));
        check("trunc", a, a, trunc(sa).Bits(), X87(__builtin_truncl(xa)));
        const bool ordered = !(sa.IsNaN() || sb.IsNaN());
        // With a NaN operand all four comparisons must be false; ordered only changes the message.
        if ((sa < sb) != (xa < xb) || (sa == sb) != (xa == xb) || (sa <= sb) != (xa <= xb) || (sa > sb) != (xa > xb)) {
            if (++wrong <= 10) ADD_FAILURE() << "comparison " << Hex(a) << " " << Hex(b) << (ordered ? "" : " (NaN)");
        }
        // Conversions: to double (and back, exactly), from integers, to integers in range.
        const double da = static_cast<double>(sa);
        if (std::bit_cast<std::uint64_t>(da) != std::bit_cast<std::uint64_t>(static_cast<double>(xa)) && !(da != da)) {
            if (++wrong <= 10) ADD_FAILURE() << "to double " << Hex(a);
        }
        // A double's 53-bit significand always fits in 64 bits, so widening is exact. NaNs are
        // left out.
        if (da == da) check("from double", a, a, SoftExtended(da).Bits(), X87(static_cast<long double>(da)));
        const auto n = static_cast<std::int64_t>(random());
        check("from integer", a, a, SoftExtended(n).Bits(), X87(static_cast<long double>(n)));
        // The self-comparison drops NaNs, and the bound keeps the value within int64_t, since
        // converting an out-of-range value is undefined in C++.
        if (xa == xa && __builtin_fabsl(xa) < 0x1p62L) {
            if (static_cast<std::int64_t>(sa) != static_cast<std::int64_t>(xa) && ++wrong <= 10) ADD_FAILURE() << "to integer " << Hex(a);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(SoftExtended, ConstantsAreTheLiteralsBits)
{
    // Literals the library writes, converted at compile time.
    constexpr SoftExtended tolerance(5e-12L), scale(4.656613e-10L), twoPi(6.283185307179586477L);
    EXPECT_EQ(tolerance.Bits(), X87(5e-12L));
    EXPECT_EQ(scale.Bits(), X87(4.656613e-10L));
    EXPECT_EQ(twoPi.Bits(), X87(6.283185307179586477L));
    // This is the smallest subnormal, significand 1 with exponent 0; the next check takes the
    // opposite end, the most negative finite value.
    EXPECT_EQ(SoftExtended(0x1p-16445L).Bits(), X87(0x1p-16445L));
    EXPECT_EQ(SoftExtended(-LDBL_MAX).Bits(), X87(-LDBL_MAX));
}

#endif

} // namespace
} // namespace tarnwick::distrib
