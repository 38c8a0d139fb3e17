// The uniform source, the base classes' generic operations and the normal, gamma and
// chi-square distributions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <ostream>
#include <vector>

#include "distrib/Distribution.h"
#include "distrib/FloatChecks.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"
#include "distrib/VectorNormalCdf.h"
#include "distrib/VectorNormalCdfKernels.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

// The generator's step as an extended number, so that the products below are extended ones.
const Extended kUniformStep = 4.656613e-10L;

namespace {

using namespace tarnwick::distrib;
using enginetest::FreshStreamTest;
using enginetest::RaisesArgumentError;
using enginetest::StreamAfter;

// 2^31 - 1, the magnitude at which an unbounded support ends. The distributions' parameter limits
// use it too, and there the limit itself is already refused.
constexpr Extended kLimit = 2147483647.0L;

// ---------------------------------------------------------------- uniform source

struct UniformStep {
    // The state expected after the call, and the combined difference of the seeds from which the
    // returned value is made.
    std::int32_t seed1, seed2, z;
    const char* printed;
};

TEST(UniformRandomTest, FirstFiveCallsFromTheFixedSeeds)
{
    // The first row traced: 415845629 - 1442593794 = -1026748165 is below 1, so 2147483562 is
    // added, giving 1120735397; times the step that is 0.52188.
    const UniformStep steps[] = {
        {415845629, 1442593794, 1120735397, "0.5218831019230361"},
        {944352682, 567953783, 376398899, "0.1752744006269087"},
        {207443000, 2106481197, 248445365, "0.1156913916448745"},
        {600231005, 132997239, 467233766, "0.2175726828794558"},
        {187265478, 265483908, 2069265132, "0.9635766914117916"},
    };
    // A stream made without arguments starts at the fixed seeds, on which the expected values in
    // these tests depend.
    UniformStream s;
    EXPECT_EQ(s.Seed1, 897183450);
    EXPECT_EQ(s.Seed2, 1841323562);
    for (const UniformStep& step : steps) {
        const Extended r = UniformRandom(s);
        EXPECT_EQ(s.Seed1, step.seed1);
        EXPECT_EQ(s.Seed2, step.seed2);
        // Both seeds are positive 32-bit numbers, so the difference cannot overflow.
        std::int32_t z = s.Seed1 - s.Seed2;
        if (z < 1) z += 2147483562;
        EXPECT_EQ(z, step.z);
        // Exact equality is possible because both sides are products in extended precision; a step
        // held as a double would round differently.
        EXPECT_EQ(r, step.z * kUniformStep);
        EXPECT_PRINTED(r, step.printed);
    }
}

// Modular inverse of a modulo the prime p.
std::int64_t Inverse(std::int64_t a, std::int64_t p)
{
    // By Fermat's little theorem the inverse is a^(p-2) mod p, computed by squaring and
    // multiplying. The factors stay below p, which here is under 2^31, so the products fit in 64
    // bits. A multiple of p has no inverse and must not be passed.
    std::int64_t result = 1, base = a % p;
    for (std::int64_t e = p - 2; e > 0; e >>= 1) {
        if (e & 1) result = result * base % p;
        base = base * base % p;
    }
    return result;
}

// A stream whose next step leaves both seeds at the given values.
UniformStream StreamBefore(std::int64_t seed1, std::int64_t seed2)
{
    UniformStream s;
    // The generator multiplies this seed by 40014 modulo 2147483563, so multiplying by the inverse
    // first makes the next step land on seed1. The wanted value must lie between 1 and the modulus
    // minus 1, or it cannot come back.
    s.Seed1 = static_cast<std::int32_t>(seed1 * Inverse(40014, 2147483563) % 2147483563);
    // The second seed has its own multiplier and its own modulus; mixing up the two pairs would
    // miss the target.
    s.Seed2 = static_cast<std::int32_t>(seed2 * Inverse(40692, 2147483399) % 2147483399);
    return s;
}

TEST(UniformRandomTest, DifferenceLiftedByFirstModulusMinusOne)
{
    // Equal seeds give the difference 0, which is below 1 and is therefore lifted to 2147483562.
    UniformStream equal = StreamBefore(123456789, 123456789);
    EXPECT_EQ(UniformRandom(equal), 2147483562 * kUniformStep); // the largest value, below 1
    EXPECT_EQ(equal.Seed1, 123456789);
    EXPECT_EQ(equal.Seed2, 123456789);
    EXPECT_LT(2147483562 * kUniformStep, 1);

    UniformStream below = StreamBefore(1000, 2147483398); // Seed1 < Seed2
    // 1000 - 2147483398 is negative, and the lift brings it to 1164.
    EXPECT_EQ(UniformRandom(below), (1000 - 2147483398 + 2147483562) * kUniformStep);

    // A difference of exactly 1 is not lifted. The result is thus one step and not 0, which
    // matters to callers that divide by a uniform or take its logarithm.
    UniformStream one = StreamBefore(1001, 1000); // the smallest value
    EXPECT_EQ(UniformRandom(one), kUniformStep);
}

TEST(UniformRandomTest, ScopedStreamIsTheThreadsStreamWhileItLives)
{
    // A copy of the state, not a reference, so that the end of the test can tell whether the
    // process's stream moved.
    const UniformStream process = ProcessUniformStream();
    UniformStream outer, inner;
    {
        ScopedUniformStream a(outer);
        UniformRandom();
        {
            // The inner scope takes over from the outer one, and its end must give the thread back
            // to outer, not to the process's stream.
            ScopedUniformStream b(inner);
            UniformRandom();
            UniformRandom();
        }
        UniformRandom();
    }
    // The calls before and after the inner block both went to outer: two in all.
    EXPECT_EQ(outer.Seed1, StreamAfter(2).Seed1);
    EXPECT_EQ(outer.Seed2, StreamAfter(2).Seed2);
    EXPECT_EQ(inner.Seed1, StreamAfter(2).Seed1);
    EXPECT_EQ(ProcessUniformStream().Seed1, process.Seed1);
    EXPECT_EQ(ProcessUniformStream().Seed2, process.Seed2);
}

TEST(UniformRandomTest, JumpAheadEqualsThatManyCalls)
{
    // A jump of 0 has to leave the stream alone, and the larger counts have many binary digits for
    // the jump to work through.
    for (int count : {0, 1, 2, 5, 1000, 123457}) {
        UniformStream jumped;
        JumpAhead(jumped, static_cast<std::uint64_t>(count));
        const UniformStream stepped = StreamAfter(count);
        EXPECT_EQ(jumped.Seed1, stepped.Seed1) << count;
        EXPECT_EQ(jumped.Seed2, stepped.Seed2) << count;
        EXPECT_EQ(jumped.Position, stepped.Position) << count;
        EXPECT_EQ(stepped.Position, static_cast<std::uint64_t>(count));
    }
    UniformStream far; // two jumps add up, whatever their size
    // The count exceeds 32 bits. Stepping that far would take too long, so one jump is compared
    // with the sum of two instead.
    JumpAhead(far, 3000000000ULL);
    JumpAhead(far, 17);
    UniformStream once;
    JumpAhead(once, 3000000017ULL);
    EXPECT_EQ(far.Seed1, once.Seed1);
    EXPECT_EQ(far.Seed2, once.Seed2);
}

void ExpectStreamAt(const UniformStream& s, int calls)
{
    // Used after draws to show how many uniforms they took: a variate with the right value but one
    // uniform too many would leave other seeds.
    const UniformStream expected = StreamAfter(calls);
    EXPECT_EQ(s.Seed1, expected.Seed1) << "after " << calls << " uniforms";
    EXPECT_EQ(s.Seed2, expected.Seed2) << "after " << calls << " uniforms";
}

// ---------------------------------------------------------------- base classes

// A one-parameter distribution: uniform on (0, 1) with parameter 1 in (0, 10).
class OneParameter : public tContinuous_distribution {
public:
    // With false, the class reports having no variance, which is what the StdDev error test needs.
    explicit OneParameter(bool hasVariance = true) : hasVariance_(hasVariance)
    {
        // Only one parameter is declared in use, so the limits of the other two must have no
        // effect. Each triple holds a value, its lower limit and its upper limit.
        ParameterCount = 1;
        Parameters[0] = {1, 0, 10};
        Parameters[1] = {0, 5, 6}; // limits a check of parameter 2 or 3 would fail
        Parameters[2] = {0, 5, 6};
    }
    Extended Cdf(Extended x) const override { return x <= 0 ? 0 : x >= 1 ? 1 : x; }
    Extended Density(Extended x) const override { return x < 0 || x > 1 ? 0 : 1; }
    bool HasVariance() const override { return hasVariance_; }
    Extended Mean() const override { return 0.5L; }
    Extended Variance() const override { return 1.0L / 12; }

private:
    bool hasVariance_;
};

TEST(DistributionBaseTest, SetParametersChecksOnlyTheParametersInUse)
{
    OneParameter d;
    // -100 and 1e12 both lie outside 5 to 6, yet they are stored without complaint because they
    // are not in use.
    EXPECT_TRUE(d.SetParameters(3, -100, 1e12L));
    EXPECT_EQ(d.Parameters[0].Value, 3);
    EXPECT_EQ(d.Parameters[1].Value, -100);
    EXPECT_EQ(d.Parameters[2].Value, 1e12L);
    EXPECT_EQ(d.SupportLower, -kLimit);
    EXPECT_EQ(d.SupportUpper, kLimit);

    // The limits are exclusive: 0 raises 1301 and 10 raises 1303, with the limit itself as the
    // message's argument. The value 5.5 would pass the other two checks, so the error can only
    // come from the first parameter.
    EXPECT_TRUE(RaisesArgumentError([&] { d.SetParameters(0, 5.5L, 5.5L); }, 1301, "0"));
    // A caller that catches the error finds the refused value in the object, not the previous one.
    EXPECT_EQ(d.Parameters[0].Value, 0); // stored before the check
    EXPECT_TRUE(RaisesArgumentError([&] { d.SetParameters(10, 5.5L, 5.5L); }, 1303, "10"));
}

TEST(DistributionBaseTest, StdDevWithoutVarianceRaises1363)
{
    OneParameter without(false);
    // The missing variance is reported as an error, although Variance() would return a number
    // here.
    EXPECT_TRUE(RaisesArgumentError([&] { without.StdDev(); }, 1363));
    OneParameter with;
    EXPECT_EQ(with.StdDev(), std::sqrt(1.0L / 12));
}

TEST(DistributionBaseTest, InSupportInclusiveAtBothEnds)
{
    tNormal_distribution normal(0, 1);
    EXPECT_TRUE(normal.InSupport(-kLimit));
    EXPECT_TRUE(normal.InSupport(kLimit));
    EXPECT_FALSE(normal.InSupport(kLimit + 1));
    EXPECT_FALSE(normal.InSupport(-kLimit - 1));
    tGamma_distribution gamma(2, 1);
    EXPECT_TRUE(gamma.InSupport(0));
    EXPECT_TRUE(gamma.InSupport(kLimit));
    // The lower end has no tolerance: even a tiny negative number is outside.
    EXPECT_FALSE(gamma.InSupport(-1e-30L));
}

TEST(DistributionBaseTest, IntervalProbabilityClampsAndUsesTheSupport)
{
    tNormal_distribution normal(0, 1);
    // Bounds in reverse order give 0 and not a negative difference.
    EXPECT_EQ(normal.IntervalProbability(1, -1), 0);
    EXPECT_EQ(normal.IntervalProbability(-1, 1), normal.Cdf(1) - normal.Cdf(-1));
    tGamma_distribution gamma(2, 1);
    EXPECT_EQ(gamma.IntervalProbability(3, 1), 0);
    EXPECT_EQ(gamma.IntervalProbability(-5, 3e9L), 1); // clipped to the support: 1 - Cdf(0)
    // The lower bound -5 is moved up to the support's 0, where the Cdf is 0, so only Cdf(2)
    // remains.
    EXPECT_EQ(gamma.IntervalProbability(-5, 2), gamma.Cdf(2));
}

TEST(QuantileTest, EndsOfTheUnitIntervalGiveTheSupport)
{
    tNormal_distribution normal(0, 1);
    tGamma_distribution gamma(2, 1);
    EXPECT_EQ(normal.Quantile(0), -kLimit);
    // A probability this close to 0 or 1 is treated as the end itself, so no search is started for
    // it.
    EXPECT_EQ(normal.Quantile(4e-12L), -kLimit);
    EXPECT_EQ(normal.Quantile(1), kLimit);
    EXPECT_EQ(normal.Quantile(1 - 4e-12L), kLimit);
    EXPECT_EQ(gamma.Quantile(0), 0);
    EXPECT_EQ(gamma.Quantile(1), kLimit);
    EXPECT_TRUE(RaisesArgumentError([&] { normal.Quantile(-0.1L); }, 1302, "0"));
    EXPECT_TRUE(RaisesArgumentError([&] { normal.Quantile(1.1L); }, 1315, "1"));
    // The tolerance has its limits below zero as well: -1e-11 is refused, not taken as 0.
    EXPECT_TRUE(RaisesArgumentError([&] { gamma.Quantile(-1e-11L); }, 1302, "0"));
}

// A standard normal, searched by the generic quantile, that records its Cdf arguments.
class RecordingNormal : public tContinuous_distribution {
public:
    RecordingNormal() { SetParameters(0, 0, 0); } // no parameters; support -2147483647..2147483647
    Extended Cdf(Extended x) const override
    {
        // The arguments are logged in call order, so the list shows the path of the search: first
        // the bracket tests, then the probes.
        calls.push_back(x);
        return normal_.Cdf(x);
    }
    Extended Density(Extended x) const override { return normal_.Density(x); }
    Extended Mean() const override { return normal_.Mean(); }
    Extended Variance() const override { return normal_.Variance(); }
    // Mutable because Cdf is const. It grows with each call, so a test has to clear it before the
    // search it wants to inspect.
    mutable std::vector<Extended> calls;

private:
    // Supplies the actual mathematics, so that the recorded searches see the same values as a
    // plain standard normal.
    tNormal_distribution normal_{0, 1};
};

TEST(QuantileTest, StandardNormalBracketsAndResults)
{
    RecordingNormal normal;
    // Exact equality shows that recording does not alter the search. The call fills the log, hence
    // the clear below.
    EXPECT_EQ(normal.Quantile(0.975L), tNormal_distribution(0, 1).Quantile(0.975L));
    normal.calls.clear();
    const Extended q975 = normal.Quantile(0.975L);
    EXPECT_NEAR(static_cast<double>(q975), 1.959963984540054, 1e-11);
    ASSERT_GE(normal.calls.size(), 3u);
    EXPECT_EQ(normal.calls[0], 2);  // Cdf(2) > 0.975: no upward expansion
    EXPECT_EQ(normal.calls[1], -2); // bracket still -2..2: the downward test runs once
    EXPECT_EQ(normal.calls[2], 0);  // the search starts at the middle

    normal.calls.clear();
    // Cdf(0) is exactly 0.5, so the first probe already hits the target and the search ends there.
    EXPECT_EQ(normal.Quantile(0.5L), 0);
    EXPECT_EQ(normal.calls, (std::vector<Extended>{2, -2, 0})); // one step

    normal.calls.clear();
    const Extended q9999 = normal.Quantile(0.9999L);
    ASSERT_GE(normal.calls.size(), 3u);
    EXPECT_EQ(normal.calls[0], 2);  // Cdf(2) < 0.9999: one expansion to 2..16
    EXPECT_EQ(normal.calls[1], 16);
    EXPECT_EQ(normal.calls[2], 9);  // no downward test; start at the middle of 2..16
    EXPECT_NEAR(static_cast<double>(q9999), 3.719016485455709, 1e-11);
}

TEST(QuantileTest, GammaSearchWithinAClippedBracket)
{
    tChi_square_distribution chi(2); // exponential with mean 2
    // With 2 degrees of freedom the Cdf is 1 - exp(-x/2), so the quantile is -2 ln(1 - p): for
    // 0.95 that is -2 ln 0.05 = 5.9915.
    EXPECT_NEAR(static_cast<double>(chi.Quantile(0.95L)), -2 * std::log(0.05), 1e-10);
    // The result is about 0.0201, close to the support's lower end at 0, where the bracket must
    // not reach into negative values.
    EXPECT_NEAR(static_cast<double>(chi.Quantile(0.01L)), -2 * std::log(0.99), 1e-10);
    tChi_square_distribution chi19(19);
    EXPECT_NEAR(static_cast<double>(chi19.Quantile(0.95L)), 30.14352720564616, 1e-9);
}

TEST(QuantileTest, ABracketThatCannotGrowRaisesInsteadOfLooping)
{
    // SD 1e-15 at mean 1e9: the first step is lost in the rounding of the centre, so the
    // bracket would be widened for ever.
    const tNormal_distribution narrow(1e9L, 1e-30L);
    // Caught by hand because this is a numerical failure of type EMathError and not an argument
    // error, and its kind and wording are both part of the check.
    try {
        narrow.Quantile(0.9L);
        ADD_FAILURE() << "nothing raised";
    } catch (const EMathError& e) {
        EXPECT_EQ(e.FaultKind(), EMathError::kNoConvergence);
        EXPECT_STREQ(e.what(), "No convergence: the quantile search's bracket after 10000 widenings");
    }
}

// ---------------------------------------------------------------- normal

TEST(NormalTest, ReferenceValues)
{
    tNormal_distribution normal(0, 1);
    EXPECT_EQ(normal.Cdf(0), 0.5L);
    EXPECT_NEAR(static_cast<double>(normal.Cdf(1.96L)), 0.9750021048517795, 1e-12);
    // The lower tail must mirror the upper one: Cdf(-u) = 1 - Cdf(u).
    EXPECT_NEAR(static_cast<double>(normal.Cdf(-1.96L)), 1 - 0.9750021048517795, 1e-12);
    EXPECT_PRINTED(normal.Density(0), "0.3989422804014327");
    EXPECT_EQ(normal.Mean(), 0);
    EXPECT_EQ(normal.Variance(), 1);
    EXPECT_EQ(normal.StdDev(), 1);
    // The value is about 2.9e-7, so the bound is far tighter than above; 1e-12 would let an error
    // in the sixth digit pass.
    EXPECT_NEAR(static_cast<double>(normal.Cdf(-5)), 2.866515718791939e-07, 1e-16);
    EXPECT_EQ(normal.Density(3e9L), 0); // outside the support
}

TEST(NormalTest, SecondParameterIsTheVariance)
{
    tNormal_distribution normal(10, 4);
    tNormal_distribution standard(0, 1);
    // (12 - 10) / 2 is exactly 1, so both calls evaluate the same score and may be compared for
    // equality.
    EXPECT_EQ(normal.Cdf(12), standard.Cdf(1));
    EXPECT_EQ(normal.Sigma, 2);
    EXPECT_EQ(normal.StdDev(), 2);
    EXPECT_EQ(normal.Mean(), 10);
    EXPECT_EQ(normal.Variance(), 4);
    // The density is that of the standard normal divided by sigma, here 2.
    EXPECT_NEAR(static_cast<double>(normal.Density(10)), 0.3989422804014327 / 2, 1e-16);
}

TEST(NormalTest, ParameterErrors)
{
    // A variance of 0 is refused like a negative one. The second parameter has its own code, 1305,
    // while the mean's lower limit raises 1301.
    EXPECT_TRUE(RaisesArgumentError([] { tNormal_distribution(0, 0); }, 1305, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { tNormal_distribution(0, -1); }, 1305, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { tNormal_distribution(-kLimit, 1); }, 1301, "-2147483647"));
    EXPECT_TRUE(RaisesArgumentError([] { tNormal_distribution(kLimit, 1); }, 1303, "2147483647"));
    EXPECT_TRUE(RaisesArgumentError([] { tNormal_distribution(0, kLimit); }, 1303, "2147483647"));
}

TEST(NormalTest, CdfFarOutRaises1361InsideTheSupportOnly)
{
    tNormal_distribution normal(0, 1);
    // 60000 is still computed and gives exactly 1. The error zone starts at about 65536 and ends
    // where the support does, so the answers run from a value through an error to a value again.
    EXPECT_EQ(normal.Cdf(60000), 1);
    EXPECT_EQ(normal.Cdf(-60000), 0);
    EXPECT_TRUE(RaisesArgumentError([&] { normal.Cdf(70000); }, 1361));
    EXPECT_TRUE(RaisesArgumentError([&] { normal.Cdf(-70000); }, 1361));
    EXPECT_EQ(normal.Cdf(3e9L), 1); // beyond the support: the base answer
    EXPECT_EQ(normal.Cdf(-3e9L), 0);
}

// Scores on both sides of each rule's edge: exactly 1/2 below about 3.16e-6, message 1361
// beyond about 65536, the base answer beyond the support.
std::vector<double> RuleEdgeScores()
{
    std::vector<double> u;
    // The first is about 3.162e-6, the bound of the exact half. The next two surround the start of
    // the error zone, 2147483647 is the support's end, and the last two are ordinary scores near
    // the rules.
    const double edges[] = {std::sqrt(1e-11), 65535.99998474121, 65536.0, 2147483647.0, 1e-5, 6.5e4};
    for (double edge : edges) {
        double below = edge, above = edge;
        for (int i = 0; i < 40; ++i) {
            // Both values move by one representable double per round, so 40 neighbours on each
            // side are tried with both signs, 160 scores per edge. The edge itself is not added.
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            for (double v : {below, above, -below, -above}) u.push_back(v);
        }
    }
    // Negative zero, very small numbers and scores far beyond the support, where a careless sign
    // or range test would go wrong.
    for (double v : {0.0, -0.0, 1e-300, -1e-300, 5e9, -5e9, 1e300, -1e300}) u.push_back(v);
    return u;
}

TEST(NormalTest, CdfRegionIsWhatTheCdfDoes)
{
    tNormal_distribution normal(0, 1);
    for (double u : RuleEdgeScores()) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << u);
        const NormalCdfRegion region = normal.CdfRegion(u);
        // The member and the free function have to agree, since the vector tests select their
        // scores by the free one.
        EXPECT_EQ(region, StandardNormalCdfRegion(u));
        if (region == NormalCdfRegion::OutOfRange) {
            // The predicted region is checked against the real behaviour: an error exactly where
            // OutOfRange is announced, and CdfDefinedAt false there.
            EXPECT_TRUE(RaisesArgumentError([&] { normal.Cdf(u); }, 1361));
            EXPECT_FALSE(normal.CdfDefinedAt(u));
            continue;
        }
        EXPECT_TRUE(normal.CdfDefinedAt(u));
        const Extended p = normal.Cdf(u);
        if (region == NormalCdfRegion::Half) {
            EXPECT_EQ(p, 0.5L);
        } else if (region == NormalCdfRegion::OutsideSupport) {
            // Beyond the support the sign alone decides between 0 and 1.
            EXPECT_EQ(p, u < 0 ? 0 : 1);
        } else if (std::fabs(u) < 1) {
            // Near the centre a regular score must not come out as exactly one half, or the Half
            // region would be wider than CdfRegion says.
            EXPECT_NE(p, 0.5L);
        }
    }
    // The vector kernels skip the rules between these bounds: no rule may apply there.
    for (double u : {detail::kPlainLow, -detail::kPlainLow, detail::kPlainHigh, -detail::kPlainHigh})
        EXPECT_EQ(StandardNormalCdfRegion(u), NormalCdfRegion::Regular) << u;
    // The bound is u^2 = 1e-11: 3.1e-6 squared is 9.61e-12 and lies below it, 3.2e-6 squared is
    // 1.024e-11 and lies above.
    EXPECT_EQ(StandardNormalCdfRegion(3.1e-6), NormalCdfRegion::Half);
    EXPECT_EQ(StandardNormalCdfRegion(3.2e-6), NormalCdfRegion::Regular);
    EXPECT_EQ(StandardNormalCdfRegion(65535.9), NormalCdfRegion::Regular);
    EXPECT_EQ(StandardNormalCdfRegion(-65536.1), NormalCdfRegion::OutOfRange);
}

// Scores from -40 to 40, denser where the probabilities change fastest, and every rule's edge.
std::vector<double> VectorTestScores()
{
    std::vector<double> u = RuleEdgeScores();
    // The small offset varies with i % 7, so the scores do not fall on an even grid. The remainder
    // takes the sign of i, which makes the offsets negative on the negative side.
    for (int i = -40000; i <= 40000; ++i) u.push_back(i * 0.001 + 0.000123 * (i % 7));
    // The minus binds before %, so the exponent runs from 0 down to -59, and the factor grows from
    // 1.001 to 3. For i = 61 the score is -0.5 * 1.061 = -0.5305.
    for (int i = 1; i <= 2000; ++i) u.push_back(-std::ldexp(1.0, -i % 60) * (1 + i * 1e-3));
    return u;
}

TEST(VectorNormalCdfTest, EveryInstructionSetAgreesWithTheExtendedCdf)
{
    tNormal_distribution normal(0, 1);
    std::vector<double> u = VectorTestScores();
    // Drop the scores whose Cdf raises: the vector call stops there (tested below).
    u.erase(std::remove_if(u.begin(), u.end(), [](double v) { return StandardNormalCdfRegion(v) == NormalCdfRegion::OutOfRange; }),
            u.end());
    // Holds the results of the call without a named instruction set; the loop compares each set
    // with them.
    std::vector<double> best(u.size());
    // The return value is the number of scores done, so anything less than the size means that the
    // call stopped early.
    ASSERT_EQ(StandardNormalCdfDouble(u, best), u.size());
    for (VectorIsa isa : {VectorIsa::Scalar, VectorIsa::Sse2, VectorIsa::Avx2, VectorIsa::Avx512}) {
        // Code for an instruction set the processor lacks would end the program with an illegal
        // instruction.
        if (!VectorIsaSupported(isa)) continue;
        SCOPED_TRACE(VectorIsaName(isa));
        // No probability is -1, so an element the call never wrote fails the range check below.
        std::vector<double> p(u.size(), -1);
        ASSERT_EQ(StandardNormalCdfDouble(u, p, isa), u.size());
        double worst = 0;
        for (std::size_t k = 0; k < u.size(); ++k) {
            ASSERT_TRUE(std::isfinite(p[k]));
            ASSERT_GE(p[k], 0);
            ASSERT_LE(p[k], 1);
            const Extended exact = normal.Cdf(u[k]);
            if (normal.CdfRegion(u[k]) != NormalCdfRegion::Regular) {
                // Outside the regular region a fixed rule gives the value, so no rounding
                // difference is allowed.
                ASSERT_EQ(p[k], static_cast<double>(exact)) << std::hexfloat << u[k];
                continue;
            }
            // The extended Cdf stops its series (|u| below sqrt 3) at 5e-12 of P(1/2, u^2/2),
            // and its fraction at 5e-12 of the tail; below 0.5 it also carries 1 - P rounded to 2^-64.
            const Extended error = tarnwick::xmath::fabs(p[k] - exact);
            // The relative term covers the tails, the absolute one applies only near the centre,
            // and the last keeps the bound above zero for vanishing probabilities. At u = 1, with
            // a probability of 0.8413, this allows about 2.2e-11.
            const Extended allowed = 2e-11L * exact + (std::fabs(u[k]) < 1.75 ? 5e-12L : 0) + 1e-19L;
            EXPECT_LE(error, allowed) << std::hexfloat << u[k];
            worst = std::max(worst, static_cast<double>(error / exact));
            // Within 3 ulp of the other sets.
            EXPECT_LE(std::fabs(p[k] - best[k]), 3 * std::numeric_limits<double>::epsilon() * best[k] + 1e-300) << u[k];
        }
        RecordProperty(std::string("worst_relative_error_") + VectorIsaName(isa), std::to_string(worst));
    }
}

TEST(VectorNormalCdfTest, SameValueWhereverAScoreStandsAndInPlace)
{
    std::vector<double> u = VectorTestScores();
    u.erase(std::remove_if(u.begin(), u.end(), [](double v) { return StandardNormalCdfRegion(v) == NormalCdfRegion::OutOfRange; }),
            u.end());
    // 4099 is 3 more than a multiple of 8, so blocks of two, four or eight doubles all leave a
    // remainder to be handled separately.
    u.resize(4099);
    std::vector<double> whole(u.size());
    StandardNormalCdfDouble(u, whole);
    // Odd offsets move the scores to other places within a block, and others of them into the
    // remainder at the end.
    for (std::size_t offset : {1u, 3u, 5u, 7u}) {
        std::vector<double> inPlace(u.begin() + static_cast<std::ptrdiff_t>(offset), u.end());
        // Input and output are the same vector, so a block has to be read completely before its
        // results are stored.
        ASSERT_EQ(StandardNormalCdfDouble(inPlace, inPlace), inPlace.size());
        // Exact equality: the result may depend on the score alone, not on its place or on whether
        // block or remainder code handled it.
        for (std::size_t k = 0; k < inPlace.size(); ++k) ASSERT_EQ(inPlace[k], whole[k + offset]) << offset << " " << k;
    }
}

TEST(VectorNormalCdfTest, StopsAtTheFirstScoreWhoseCdfRaises)
{
    for (VectorIsa isa : {VectorIsa::Scalar, VectorIsa::Sse2, VectorIsa::Avx2, VectorIsa::Avx512}) {
        if (!VectorIsaSupported(isa)) continue;
        SCOPED_TRACE(VectorIsaName(isa));
        // The stop falls on the first score, inside a block of eight, on the start of the second
        // block, and near the end.
        for (std::size_t at : {0u, 1u, 6u, 8u, 13u}) {
            std::vector<double> u(15, 0.5);
            // Even positions get the negative score, odd ones the positive, so both signs stop the
            // call.
            u[at] = at % 2 ? 70000.0 : -70000.0;
            // A second bad score follows directly, and the returned index must still be the first
            // one's. For 13 the next line overwrites it.
            if (at + 1 < u.size()) u[at + 1] = 80000.0;
            u.back() = 3e9; // beyond the support: 1, no error
            std::vector<double> p(u.size(), -1);
            EXPECT_EQ(StandardNormalCdfDouble(u, p, isa), at);
            // The scores before the stop must be finished even when they share a block with the
            // bad one. Nothing is required of the elements from the stop onward.
            for (std::size_t k = 0; k < at; ++k) EXPECT_NEAR(p[k], 0.6914624612740131, 1e-15);
        }
    }
}

using NormalVariateTest = FreshStreamTest;

TEST_F(NormalVariateTest, FirstFiveFromTheFixedSeeds)
{
    // Uniforms used after each variate: pairs 1, 2-5, 6, 7, 8-9.
    const struct {
        const char* printed;
        int uniforms;
    } expected[] = {
        {"-1.0674340312537", 2}, {"-1.1479177399168", 10}, {"-1.0376897801037", 12},
        {"-1.5909945313132", 14}, {"-0.4194866399045", 18},
    };
    tNormal_distribution normal(0, 1);
    for (const auto& e : expected) {
        // The second variate uses pairs 2 to 5, so three candidates were rejected, and the stream
        // stands at 10 uniforms. Checking the position after each draw also catches a wrong number
        // of rejections.
        EXPECT_PRINTED(normal.RandomValue(), e.printed);
        ExpectStreamAt(stream_, e.uniforms);
    }
}

TEST_F(NormalVariateTest, MeanAndVarianceScaleTheStandardVariate)
{
    tNormal_distribution normal(10, 4);
    EXPECT_PRINTED(normal.RandomValue(), "7.8651319374925"); // 10 + 2 * -1.06743403125374
}

// ---------------------------------------------------------------- gamma and chi-square

TEST(ChiSquareTest, NineteenDegreesOfFreedom)
{
    // This is a gamma distribution with shape nu/2 and rate 1/2: 19 gives shape 9.5, mean 9.5 /
    // 0.5 = 19 and variance 9.5 / 0.25 = 38.
    tChi_square_distribution chi(19);
    EXPECT_EQ(chi.Shape, 9.5L);
    EXPECT_EQ(chi.Rate, 0.5L);
    EXPECT_EQ(chi.DegreesOfFreedom, 19);
    EXPECT_EQ(chi.Mean(), 19);
    EXPECT_EQ(chi.Variance(), 38);
    // For a shape above 1 these two are the ends of the range from which the generator draws the
    // numerator of its ratio, as PlainGammaVariate shows.
    EXPECT_PRINTED(chi.GenConstA, "-2.1294204773487");
    EXPECT_PRINTED(chi.GenConstB, "2.9369260634240");
    EXPECT_PRINTED(chi.Cdf(19), "0.54316387444");
    EXPECT_PRINTED(chi.Cdf(30.1435L), "0.94999966439");
}

TEST(ChiSquareTest, OneAndTwoDegreesOfFreedom)
{
    tChi_square_distribution one(1);
    EXPECT_EQ(one.Shape, 0.5L);
    // Below shape 1 the same fields hold other constants: 1 + 0.5 / e = 1.18394 here, and 1 / 0.5
    // = 2 in the next check.
    EXPECT_PRINTED(one.GenConstA, "1.1839397205857");
    EXPECT_EQ(one.GenConstB, 2);
    EXPECT_PRINTED(one.Cdf(3.841459L), "0.9500000053");
    tChi_square_distribution two(2);
    EXPECT_NEAR(static_cast<double>(two.Cdf(2)), 1 - std::exp(-1.0), 1e-11);
}

TEST(ChiSquareTest, ParameterErrorsAndLaterSetParameters)
{
    EXPECT_TRUE(RaisesArgumentError([] { tChi_square_distribution(0); }, 1301, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { tChi_square_distribution(-1); }, 1301, "0"));

    tChi_square_distribution chi(4);
    // The inherited call takes a shape of 3, and the degrees of freedom follow as twice that.
    EXPECT_TRUE(chi.SetParameters(3, 0.5L, 0)); // shape and rate, not degrees of freedom
    EXPECT_EQ(chi.DegreesOfFreedom, 6);
    EXPECT_EQ(chi.Shape, 3);
    // The check fails before the derived fields are recomputed, so after the error Parameters and
    // Shape disagree.
    EXPECT_TRUE(RaisesArgumentError([&] { chi.SetParameters(-1, 0.5L, 0); }, 1301, "0"));
    EXPECT_EQ(chi.Parameters[0].Value, -1); // stored, while the derived fields keep their values
    EXPECT_EQ(chi.Shape, 3);
    EXPECT_EQ(chi.DegreesOfFreedom, 6);
}

// One parameter value and the leading digits of its first three draws from the fixed seeds.
struct VariateCase {
    Extended degreesOfFreedom;
    const char* printed[3];
};

// GoogleTest finds this by argument-dependent lookup; otherwise it would print a failing case as
// raw bytes.
void PrintTo(const VariateCase& c, std::ostream* os) { *os << "nu = " << static_cast<double>(c.degreesOfFreedom); }

// Joins the fresh stream with the parameter, so the draws of one case do not depend on which cases
// ran before it.
class ChiSquareVariateTest : public FreshStreamTest, public testing::WithParamInterface<VariateCase> {};

TEST_P(ChiSquareVariateTest, FirstThreeFromTheFixedSeeds)
{
    tChi_square_distribution chi(GetParam().degreesOfFreedom);
    // The three draws share one stream, so a draw that takes too many or too few uniforms also
    // spoils those after it.
    for (const char* printed : GetParam().printed) EXPECT_PRINTED(chi.RandomValue(), printed);
}

// The cases cover the shapes on both sides of 1 and 1 itself: 19 and 3 give 9.5 and 1.5, 1 gives
// 0.5, and 2 gives exactly 1.
INSTANTIATE_TEST_SUITE_P(
    ReferenceDraws, ChiSquareVariateTest,
    testing::Values(VariateCase{19, {"12.242537574134", "12.414884925146", "12.897848898102"}},
                    VariateCase{1, {"0.76354677662729", "0.03752245698548", "0.37940759617645"}},
                    VariateCase{2, {"1.30062331770915", "3.48280505902072", "4.31365809985684"}},
                    VariateCase{3, {"0.71707800840148", "0.78383717257576", "1.21784857072549"}}),
    [](const testing::TestParamInfo<VariateCase>& info) {
        // A test name must be unique and made of letters and digits, so the number is cast to an
        // integer, as in Nu19.
        return "Nu" + std::to_string(static_cast<int>(info.param.degreesOfFreedom));
    });

using GammaVariateTest = FreshStreamTest;

TEST_F(GammaVariateTest, ShapeOneTakesOneUniformPerVariate)
{
    tChi_square_distribution chi(2);
    // A second stream from the same seeds, advanced by hand in step with the one behind
    // RandomValue.
    UniformStream reference;
    for (int i = 1; i <= 3; ++i) {
        const Extended u = UniformRandom(reference);
        // With shape 1 the variate is exponential, -ln(u) / rate, and dividing by 1/2 is the same
        // as multiplying by 2.
        EXPECT_EQ(chi.RandomValue(), -detail::Ln(u) * 2);
        ExpectStreamAt(stream_, i);
    }
}

TEST(GammaTest, WilsonHilfertyAboveShape500)
{
    tGamma_distribution gamma(600, 1);
    EXPECT_PRINTED(gamma.Cdf(600), "0.50542874924");
    EXPECT_PRINTED(gamma.Cdf(550), "0.0184388815863");
    // Shape 500 still takes the incomplete gamma series, run to its tolerance (160 terms):
    // 0.50594715..., where a series cut at 101 terms gave 0.50594071...
    tGamma_distribution g500(500, 1);
    EXPECT_PRINTED(g500.Cdf(500), "0.50594715");
}

TEST(GammaTest, SupportDensityAndCdfAtZero)
{
    // At shape 1 the density at 0 equals the rate. Above shape 1 it is 0, as the third check
    // shows.
    EXPECT_EQ(tGamma_distribution(1, 3).Density(0), 3);
    EXPECT_EQ(tGamma_distribution(1 - 4e-12L, 3).Density(0), 3); // within the tolerance of 1
    EXPECT_EQ(tGamma_distribution(2, 1).Density(0), 0);
    EXPECT_EQ(tGamma_distribution(2, 1).Density(-1), 0);
    tGamma_distribution half(0.5L, 1);
    // Below shape 1 the density grows without bound towards 0, so 0 is taken out of the support
    // and Density answers 0 there.
    EXPECT_FALSE(half.InSupport(0));
    EXPECT_EQ(half.Density(0), 0);
    EXPECT_EQ(half.Cdf(0), 0);
    EXPECT_EQ(half.Cdf(-1), 0);
    tGamma_distribution two(2, 1);
    EXPECT_TRUE(two.InSupport(0));
    EXPECT_EQ(two.Cdf(0), 0);
    EXPECT_EQ(two.Cdf(3e9L), 1);
    // For shape 2 and rate 1 the density is x * exp(-x), which is exp(-1) at 1.
    EXPECT_NEAR(static_cast<double>(two.Density(1)), std::exp(-1.0), 1e-10);
    EXPECT_EQ(two.Mean(), 2);
    // Shape over the square of the rate: 3 / 4.
    EXPECT_EQ(tGamma_distribution(3, 2).Variance(), 0.75L);
}

TEST(GammaTest, ParameterErrors)
{
    EXPECT_TRUE(RaisesArgumentError([] { tGamma_distribution(0, 1); }, 1301, "0"));
    // The rate's lower limit has its own code, as the normal's variance does; the upper limits
    // share 1303.
    EXPECT_TRUE(RaisesArgumentError([] { tGamma_distribution(1, 0); }, 1305, "0"));
    EXPECT_TRUE(RaisesArgumentError([] { tGamma_distribution(kLimit, 1); }, 1303, "2147483647"));
    EXPECT_TRUE(RaisesArgumentError([] { tGamma_distribution(1, 3e9L); }, 1303, "2147483647"));
}

// ---------------------------------------------------------------- generators against their plain steps

// The normal generator's steps with nothing but the exact logarithm test.
Extended PlainNormalVariate(Extended ratioBound)
{
    for (;;) {
        // u must be drawn before v. Swapping the two would give other variates from the same
        // stream.
        const Extended u = UniformRandom();
        const Extended v = UniformRandom();
        const Extended x = (v * 2 - 1) * ratioBound / u;
        const Extended q = x * x;
        // The bounds enclose the logarithm test from both sides. At u = 0.5 a candidate is
        // accepted up to q = 2.5 and rejected from 3, while the exact limit -4 ln 0.5 is 2.77;
        // only values in between need the logarithm.
        if (q <= u * u * 2 + (6 - u * 8)) return x;
        if (q >= 2 / u - u * 2) continue;
        if (q > tarnwick::distrib::detail::Ln(u) * (-4)) continue;
        return x;
    }
}

// The gamma ratio-of-uniforms steps (shape above 1, rate 1/2) with nothing but the exact logarithm test.
Extended PlainGammaVariate(const tGamma_distribution& g)
{
    const Extended alpha = g.Shape, am1 = alpha - 1;
    for (;;) {
        const Extended u = UniformRandom();
        // Stretches the uniform to the range from GenConstA to GenConstB, so v, and with it x, may
        // be negative.
        const Extended v = UniformRandom() * (g.GenConstB - g.GenConstA) + g.GenConstA;
        const Extended x = v / u;
        // The candidate for rate 1; x is its distance from the mode alpha - 1. The division by the
        // rate comes only at the return.
        const Extended w = x + alpha - 1;
        const Extended x2 = x * x;
        const Extended q = u * u * (-2) + u * 8 - 6;
        bool accept, reject;
        // The quick bounds differ on the two sides of the mode, so each sign of x has its own
        // pair.
        if (x >= 0) {
            accept = -x2 * (x + w) >= w * w * q;
            reject = -u * x2 <= (u * u * 2 - 2) * w;
        } else {
            accept = -x2 >= q * w;
            reject = -u * x2 <= (u * u * 2 - 2) * am1;
        }
        if (accept) return w / g.Rate;
        if (reject) continue;
        // Must come before the logarithm: x / am1 + 1 equals w / am1, which is not positive for
        // such a candidate.
        if (w <= 0) continue;
        // The exact decision, reached only when neither quick bound has settled it.
        if (x + 2 * tarnwick::distrib::detail::Ln(u) > am1 * tarnwick::distrib::detail::Ln(x / am1 + 1)) continue;
        return w / g.Rate;
    }
}

TEST(GeneratorShortcutTest, EveryVariateAsThePlainStepsGiveIt)
{
    // The double-precision pre-tests of the logarithm steps must never change a decision.
    {
        tNormal_distribution normal(0, 1);
        // Both streams start at the same seeds, and each is used by one of the two generators
        // only.
        UniformStream a, b;
        // Candidates close to the logarithm's limit are rare, so many draws are needed before a
        // pre-test with too little margin would show.
        for (int k = 0; k < 300000; ++k) {
            Extended fast, plain;
            {
                ScopedUniformStream scope(a);
                fast = normal.RandomValue();
            }
            {
                ScopedUniformStream scope(b);
                plain = normal.Sigma * PlainNormalVariate(normal.RatioBound) + normal.MeanValue;
            }
            // Stops at the first difference, because after a differing decision the streams are
            // out of step and later comparisons say nothing.
            ASSERT_EQ(fast, plain) << "normal variate " << k;
        }
        // Equal positions show that both took the same number of uniforms, rejected candidates
        // included.
        EXPECT_EQ(a.Position, b.Position);
    }
    // Shapes 1.5, 9.5, 49.5 and 499999.5: from just above 1, where am1 is small, to very large,
    // where x / am1 is tiny and its logarithm delicate.
    for (Extended nu : {3.0L, 19.0L, 99.0L, 999999.0L}) {
        SCOPED_TRACE(static_cast<double>(nu));
        tChi_square_distribution chi(nu);
        UniformStream a, b;
        for (int k = 0; k < 150000; ++k) {
            Extended fast, plain;
            {
                ScopedUniformStream scope(a);
                fast = chi.RandomValue();
            }
            {
                ScopedUniformStream scope(b);
                plain = PlainGammaVariate(chi);
            }
            // Both sides divide the same candidate by the same rate, so even the last bit has to
            // agree.
            ASSERT_EQ(fast, plain) << "chi-square variate " << k;
        }
        EXPECT_EQ(a.Position, b.Position);
    }
}

} // namespace
