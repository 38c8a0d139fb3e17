// Tolerance test, argument checks, powers, log-gamma and the incomplete gamma function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "distrib/FloatChecks.h"
#include "distrib/NumericHelpers.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using namespace tarnwick::distrib;
using enginetest::RaisesArgumentError;
using enginetest::RaisesMathError;

// Tests the numeric helpers in layers: the tolerance test and bound formatting first, then the
// numbered argument checks, then powers, log-gamma and the incomplete gamma function. Errors count
// as results here, so the Raises helpers are given the expected message number and bound text, or
// the expected fault kind. Exact comparison is used where the result is exact or must repeat bit
// for bit, and a tolerance elsewhere. The incomplete gamma tests call both the public function and
// its two methods, the series and the continued fraction, whose step counters show how far each
// ran.
TEST(NearlyEqualTest, AbsoluteStrictTolerance)
{
    EXPECT_TRUE(NearlyEqual(1, 1 + 4.9e-12L));
    // With the line above this brackets an absolute tolerance of 5e-12: a gap of 4.9e-12 passes
    // and one of 5.1e-12 does not.
    EXPECT_FALSE(NearlyEqual(1, 1 + 5.1e-12L));
    // The gap is 1e-12 of the values, which a relative test of the same size would accept.
    // Refusing it shows that the tolerance does not grow with the operands.
    EXPECT_FALSE(NearlyEqual(1e6L, 1e6L + 1e-6L));
    EXPECT_TRUE(NearlyEqual(-3, -3));
    EXPECT_TRUE(NearlyEqual(0, -4.9e-12L));
}

TEST(FormatBoundTest, PatternWithOptionalDecimals)
{
    EXPECT_EQ(FormatBound(0), "0");
    EXPECT_EQ(FormatBound(1), "1");
    EXPECT_EQ(FormatBound(2147483647), "2147483647");
    EXPECT_EQ(FormatBound(-2147483647), "-2147483647");
    EXPECT_EQ(FormatBound(0.5L), "0.5");
    // At most twelve decimals are printed, and 0.5 above shows that trailing zeros are dropped.
    EXPECT_EQ(FormatBound(1.0L / 3), "0.333333333333");
    EXPECT_EQ(FormatBound(-0.25L), "-0.25");
    // Declared after the checks that expect a point, since it changes the separator for what
    // follows. An integral bound has no separator and prints as before.
    enginetest::DecimalSeparatorScope comma(',');
    EXPECT_EQ(FormatBound(0.5L), "0,5");
    EXPECT_EQ(FormatBound(2147483647), "2147483647");
}

// One row of the table below; boundText is read only for rows that are expected to raise.
struct BoundCase {
    int messageNo;
    Extended value, bound;
    bool passes;
    const char* boundText;
};

TEST(CheckBoundTest, ComparisonChosenByMessageNumber)
{
    // Rows with value equal to bound separate strict from non-strict checks: 1301, 1309, 1303 and
    // 1307 refuse equality, while 1302, 1306 and 1315 accept it. 1304 accepts 7 and -7 against 3,
    // so it compares nothing in these rows.
    const BoundCase cases[] = {
        {1301, 0, 0, false, "0"},     {1301, 1e-20L, 0, true, ""},  {1305, -1, 0, false, "0"},
        {1309, 2, 2, false, "2"},     {1302, 0, 0, true, ""},       {1302, -1e-20L, 0, false, "0"},
        {1306, 3, 3, true, ""},       {1310, 2.9L, 3, false, "3"},  {1303, 5, 5, false, "5"},
        {1303, 4.5L, 5, true, ""},    {1307, 2147483647, 2147483647, false, "2147483647"},
        {1311, -1, 0, true, ""},      {1315, 1, 1, true, ""},       {1315, 1.1L, 1, false, "1"},
        {1304, 7, 3, true, ""},       {1304, -7, 3, true, ""},      {1361, 1e30L, 0, true, ""},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "CheckBound(" << c.messageNo << ", " << static_cast<double>(c.value)
                                        << ", " << static_cast<double>(c.bound) << ")");
        // A check that passes returns true, so both outcomes can be tested.
        if (c.passes)
            EXPECT_TRUE(CheckBound(c.messageNo, c.value, c.bound));
        else
            EXPECT_TRUE(RaisesArgumentError([&] { CheckBound(c.messageNo, c.value, c.bound); }, c.messageNo,
                                            c.boundText));
    }
}

TEST(CheckBoundTest, MessageEndsWithTheBoundNotTheValue)
{
    // Value and bound differ, so the expected ending shows which of the two went into the message.
    EXPECT_TRUE(RaisesArgumentError([] { CheckBound(1301, -7.25L, 0.5L); }, 1301, "0.5"));
    enginetest::DecimalSeparatorScope comma(',');
    EXPECT_TRUE(RaisesArgumentError([] { CheckBound(1303, 9, 0.5L); }, 1303, "0,5"));
}

TEST(RaiseArgumentErrorIfTest, RaisesOnlyWhenTheConditionHolds)
{
    EXPECT_TRUE(RaiseArgumentErrorIf(false, 1361));
    EXPECT_TRUE(RaisesArgumentError([] { RaiseArgumentErrorIf(true, 1361); }, 1361));
    EXPECT_TRUE(RaisesArgumentError([] { RaiseArgumentErrorIf(true, 1363); }, 1363));
}

TEST(PowerTest, ReferenceCases)
{
    for (Extended x : {0.0L, -3.0L, 2.5L, 1e300L, -1e-300L}) EXPECT_EQ(PowerOf(x, 0), 1) << static_cast<double>(x);
    EXPECT_EQ(PowerOf(0, 2), 0);
    EXPECT_EQ(PowerOf(0, 0.5L), 0);
    EXPECT_EQ(PowerOf(-2, 3), -8);
    // A negative base is accepted with a whole exponent: 1 / (-2 * -2) = 0.25. With exponent 0.5
    // it is an invalid operation, as the fault test checks.
    EXPECT_EQ(PowerOf(-2, -2), 0.25L);
    EXPECT_NEAR(static_cast<double>(PowerOf(2, 0.5L)), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(PowerOf(8, 1.0L / 3)), 2.0, 1e-15);
    EXPECT_EQ(PowerByInteger(2, -3), 0.125L);
    EXPECT_EQ(PowerByInteger(3, 5), 243);
    // The smallest 32-bit integer has no positive counterpart in that type, so the exponent cannot
    // simply be negated there. It is even, hence the result 1.
    EXPECT_EQ(PowerByInteger(-1, std::numeric_limits<std::int32_t>::min()), 1);
    EXPECT_EQ(PowerByInteger(7, 0), 1);
    EXPECT_EQ(PowerByInteger(0, 0), 1);
}

TEST(FloatingPointFaultTest, RaiseInsteadOfNaNOrInfinity)
{
    EXPECT_TRUE(RaisesMathError([] { PowerByInteger(0, -1); }, EMathError::kZeroDivide));
    EXPECT_TRUE(RaisesMathError([] { PowerOf(0, -2); }, EMathError::kZeroDivide));
    EXPECT_TRUE(RaisesMathError([] { PowerOf(0, -0.5L); }, EMathError::kZeroDivide));
    EXPECT_TRUE(RaisesMathError([] { PowerOf(-2, 0.5L); }, EMathError::kInvalidOp));
    // The results would be 1e6000, 1e100000 and about 3e5000, all beyond the x87 extended maximum
    // of about 1.2e4932. They reach overflow through whole and fractional exponents.
    EXPECT_TRUE(RaisesMathError([] { PowerByInteger(1e300L, 20); }, EMathError::kOverflow));
    EXPECT_TRUE(RaisesMathError([] { PowerOf(10, 1e5L); }, EMathError::kOverflow));
    EXPECT_TRUE(RaisesMathError([] { PowerOf(10, 5000.5L); }, EMathError::kOverflow));
    EXPECT_TRUE(RaisesMathError([] { LogGamma(0); }, EMathError::kZeroDivide));     // divisor x = 0
    EXPECT_TRUE(RaisesMathError([] { LogGamma(-2); }, EMathError::kZeroDivide));    // divisor x + 2 = 0
    EXPECT_TRUE(RaisesMathError([] { LogGamma(-4.5L); }, EMathError::kZeroDivide)); // ln(x + 4.5), x + 4.5 = 0
    EXPECT_TRUE(RaisesMathError([] { LogGamma(-7); }, EMathError::kInvalidOp));     // ln of a negative
}

TEST(LogGammaTest, SeriesStartingAtOne)
{
    // The true log-gamma of 1 and of 2 is 0, so these figures are the approximation's own error.
    // Pinning them reveals a change in its coefficients or order of evaluation.
    EXPECT_EQ(tarnwick::FormatC("%.1Le", static_cast<long double>(LogGamma(1))), "-4.6e-12");
    EXPECT_EQ(tarnwick::FormatC("%.2Le", static_cast<long double>(LogGamma(2))), "-1.19e-11");
    EXPECT_PRINTED(LogGamma(0.5L), "0.57236494292093");
    // The exact value is ln(sqrt(pi)) = 0.5723649429247. The narrow window fixes both the sign and
    // the size of the shortfall, about 3.8e-12.
    EXPECT_NEAR(static_cast<double>(std::log(std::sqrt(3.14159265358979323846L)) - LogGamma(0.5L)), 3.8e-12, 0.05e-12);
    EXPECT_NEAR(static_cast<double>(LogGamma(10)), std::lgamma(10.0), 1e-10);
    EXPECT_NEAR(static_cast<double>(LogGamma(9.5L)), std::lgamma(9.5), 1e-10);
}

TEST(IncompleteGammaTest, ZeroArgumentGivesZero)
{
    for (Extended a : {0.5L, 1.0L, 9.5L, 1000.0L, 2147483647.0L}) EXPECT_EQ(IncompleteGammaP(0, a), 0);
}

TEST(IncompleteGammaTest, ArgumentErrorsInCheckOrder)
{
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(1, 0); }, 1301, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(2, -0.5L); }, 1301, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(-1, 1); }, 1302, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(-1, 0); }, 1302, "0")); // x is checked first
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(2147483648.0L, 1); }, 1361));
    // 2147483648 is the first whole number above the ceiling, which holds for x and a alike; the
    // last line shows that the ceiling itself is admitted.
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(1, 2147483648.0L); }, 1361));
    EXPECT_TRUE(RaisesArgumentError([] { IncompleteGammaP(3e9L, 0); }, 1361)); // x's ceiling before a's sign
    EXPECT_NO_THROW(IncompleteGammaP(2147483647.0L, 2147483647.0L));
}

TEST(IncompleteGammaTest, ExponentialCaseOnBothSidesOfTheSwitch)
{
    for (Extended x : {0.01L, 0.5L, 1.0L, 1.5L, 1.99L, 2.0L, 2.01L, 3.0L, 10.0L, 40.0L}) {
        SCOPED_TRACE(static_cast<double>(x));
        // For shape 1 the function is 1 - e^(-x), a closed form to hold both methods against. The
        // points crowd around x = 2.
        EXPECT_NEAR(static_cast<double>(IncompleteGammaP(x, 1) - (1 - tarnwick::distrib::detail::Exp(-x))), 0.0, 1e-11);
    }
}

TEST(IncompleteGammaTest, SeriesAndContinuedFractionStepCounts)
{
    // Starting from -1 shows that the call really wrote the counter.
    int steps = -1;
    const Extended series = detail::GammaSeries(1.99L, 1, LogGamma(1), &steps);
    // `steps` counts the terms added after the first: 18 + the first = 19 terms.
    EXPECT_EQ(steps + 1, 19);
    // The short overload must give the same bits as the one that takes log-gamma and a counter.
    EXPECT_EQ(series, GammaSeries(1.99L, 1));
    steps = -1;
    const Extended fraction = detail::GammaContinuedFraction(2, 1, LogGamma(1), &steps);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(fraction, GammaContinuedFraction(2, 1));
    // The fraction yields the upper tail 1 - P, here e^(-2) = 0.1353, whereas the series yields P
    // itself.
    EXPECT_NEAR(static_cast<double>(fraction), std::exp(-2.0), 1e-11);
}

TEST(IncompleteGammaTest, SeriesRunsToTheTolerance)
{
    // Shape 300 at its mean takes 126 terms: stopping at 101 would leave it 1.6e-8 short.
    int steps = -1;
    const Extended p300 = detail::GammaSeries(300, 300, LogGamma(300), &steps);
    EXPECT_EQ(steps, 125);
    EXPECT_NEAR(static_cast<double>(p300), 0.50767778888626347, 1e-11); // P(300, 300)
    // The widest admissible case, a = x = 2147483647, still converges (in about 254000 terms).
    steps = -1;
    const Extended pMax = detail::GammaSeries(2147483647.0L, 2147483647.0L, LogGamma(2147483647.0L), &steps);
    EXPECT_GT(steps, 200000);
    // P(a, a) nears 1/2 from above as a grows, exceeding it by about 1 / (3 sqrt(2 pi a)): 0.0077
    // at 300 and 3e-6 here.
    EXPECT_NEAR(static_cast<double>(pMax), 0.5, 1e-4);
    steps = -1;
    detail::GammaSeries(1e-12L, 2, LogGamma(2), &steps); // within the tolerance of 0
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(GammaSeries(1e-12L, 2), 0);
}

TEST(IncompleteGammaTest, NoConvergenceRaisesInsteadOfATruncatedValue)
{
    // Each method driven far outside the range where IncompleteGammaP uses it: the series
    // with x far above a, the fraction with x near 0.
    struct Case {
        const char* name;
        std::function<Extended()> run;
        const char* message;
    };
    const Case cases[] = {
        {"series", [] { return GammaSeries(1e5L, 1); },
         "No convergence: the incomplete gamma function's series after 1000000 terms"},
        {"fraction", [] { return GammaContinuedFraction(1e-6L, 0.5L); },
         "No convergence: the incomplete gamma function's continued fraction after 1000000 steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Without this a run that returned a value would skip the handler and pass.
            ADD_FAILURE() << "nothing raised";
        } catch (const EMathError& e) {
            EXPECT_EQ(e.FaultKind(), EMathError::kNoConvergence);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(IncompleteGammaTest, AgreesWithKnownValues)
{
    // Chi-square with 4 degrees of freedom: P(2, x/2) = 1 - e^(-x/2) (1 + x/2).
    for (Extended x : {0.3L, 2.9L, 3.0L, 8.0L}) {
        const Extended h = x / 2;
        // For x = 3, h = 1.5 and the value is 1 - 0.22313 * 2.5 = 0.4422.
        EXPECT_NEAR(static_cast<double>(IncompleteGammaP(h, 2)), static_cast<double>(1 - tarnwick::distrib::detail::Exp(-h) * (1 + h)), 2e-11)
            << static_cast<double>(x);
    }
}

} // namespace
