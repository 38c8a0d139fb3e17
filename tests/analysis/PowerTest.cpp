// Power and sample size: the exact power against an independent integration of the t
// statistic's distribution, the limits, the smallest n and the plateau by their definitions,
// every key carrying its figure, the simulated powers against the exact ones and against
// independent control-by-control simulations, the Bayesian tests' P in the limit against the
// project's own tests, the figures whatever the thread count, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <variant>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/gauss.hpp>

#include "analysis/BayesianDifference.h"
#include "analysis/CovariateAbnormality.h"
#include "analysis/DifferenceTests.h"
#include "analysis/Power.h"
#include "analysis/PowerCovariate.h"
#include "analysis/PowerDifference.h"
#include "distrib/UniformRandom.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::analysis;
using Alt = PowerAlternative;

double Phi(double x) { return boost::math::cdf(boost::math::normal_distribution<double>(), x); }

// P(T < c) for the single-case t of a patient z SDs from the controls' mean with n controls:
// T = (delta + Z) / sqrt(W / df), so P = integral of Phi(c sqrt(w / df) - delta) against the
// chi-square density on df, over v = sqrt(w) (where the integrand is smooth at 0 for every df),
// by 20-point Gauss-Legendre on 400 pieces between the density's quantiles (1e-16 to 1 - 1e-16).
double TBelowByIntegration(double z, int n, double c)
{
    // With n controls the difference between patient and control mean has variance 1 + 1/n, so the
    // expected z shrinks by sqrt(n / (n + 1)). For z = -2 and n = 16 that is -2 * 0.9701 = -1.9403
    // on 15 df.
    const double df = n - 1.0, delta = z * std::sqrt(n / (n + 1.0));
    const boost::math::chi_squared_distribution<double> chi(df);
    // T < c means Z < c sqrt(W / df) - delta, whose probability at a given W is the Phi term. The
    // factor 2 v comes from dw = 2 v dv; without it the density would not integrate to 1 over v.
    const auto f = [&](double v) { return boost::math::pdf(chi, v * v) * 2 * v * Phi(c * v / std::sqrt(df) - delta); };
    constexpr int kPieces = 400;
    // The pieces end at quantiles of equal probability, so they are narrow where the density is
    // high. The mass left out is 1e-16 in either tail, far below the 1e-9 the caller compares to.
    double sum = 0, lo = std::sqrt(boost::math::quantile(chi, 1e-16));
    for (int i = 1; i <= kPieces; ++i) {
        // The last piece needs its own upper end: i / kPieces would be 1 there, whose quantile is
        // infinite. The complement form takes the tail probability 1e-16 directly instead of a
        // number next to 1 that a double holds only roughly.
        const double hi = std::sqrt(i == kPieces ? boost::math::quantile(boost::math::complement(chi, 1e-16))
                                                 : boost::math::quantile(chi, static_cast<double>(i) / kPieces));
        sum += boost::math::quadrature::gauss<double, 20>::integrate(f, lo, hi);
        lo = hi;
    }
    return sum;
}

double StudentQuantile(double df, double p) { return boost::math::quantile(boost::math::students_t_distribution<double>(df), p); }

TEST(PowerTest, ExactPowerAgreesWithIntegratingTheTStatisticsDistribution)
{
    struct Case {
        double z;
        int n;
        double alpha;
        Alt alternative;
    };
    // The cases spread over both tails, the smallest sample of 3 controls (2 df), a sample of 200,
    // and effects from -3.5 to 1.5 SDs, so an error confined to one tail or to few df still shows.
    for (const Case c : {Case{-2, 16, 0.05, Alt::Less}, Case{-1, 3, 0.05, Alt::Less}, Case{-3.5, 5, 0.01, Alt::Less},
                         Case{1.5, 30, 0.10, Alt::Greater}, Case{-2.5, 10, 0.05, Alt::TwoSided},
                         Case{0.7, 200, 0.05, Alt::TwoSided}, Case{-0.3, 8, 0.2, Alt::Less}}) {
        const double df = c.n - 1.0;
        double expected = 0;
        // The critical values come from the central t, which holds under no effect, while the
        // probability of passing them is taken at the patient's z. Less rejects below the alpha
        // quantile, Greater above the 1 - alpha quantile.
        if (c.alternative == Alt::Less) expected = TBelowByIntegration(c.z, c.n, StudentQuantile(df, c.alpha));
        if (c.alternative == Alt::Greater) expected = 1 - TBelowByIntegration(c.z, c.n, StudentQuantile(df, 1 - c.alpha));
        // Alpha is split between the tails: 0.05 rejects below the 0.025 quantile and above the
        // 0.975 one. The second part is one minus a lower-tail probability, hence the + 1.
        if (c.alternative == Alt::TwoSided)
            expected = TBelowByIntegration(c.z, c.n, StudentQuantile(df, c.alpha / 2)) + 1 -
                       TBelowByIntegration(c.z, c.n, StudentQuantile(df, 1 - c.alpha / 2));
        EXPECT_NEAR(ClassicalDeficitPowerAt(c.z, c.n, c.alpha, c.alternative), expected, 1e-9)
            << "z " << c.z << " n " << c.n << " " << AlternativeName(c.alternative);
    }
}

TEST(PowerTest, NoEffectGivesAlphaAndAHugeSampleGivesTheNormalLimit)
{
    for (const Alt alternative : {Alt::Less, Alt::Greater, Alt::TwoSided}) {
        // At z = 0 the statistic follows the central t from which the critical value is taken, so
        // the power is alpha itself at 7 controls as at any other size.
        EXPECT_NEAR(ClassicalDeficitPowerAt(0, 7, 0.05, alternative), 0.05, 1e-12) << AlternativeName(alternative);
        EXPECT_NEAR(NormalPowerLimit(0, 0.05, alternative), 0.05, 1e-15);
        // One effect on either side of the controls' mean, so that a one-tailed test is tried both
        // with a patient it looks for and with one it does not.
        for (const double z : {-2.0, 0.8}) {
            const double limit = NormalPowerLimit(z, 0.05, alternative);
            EXPECT_NEAR(ClassicalDeficitPowerAt(z, 10000000, 0.05, alternative), limit, 1e-6);
            // A patient on the side the test looks at: the limit is approached from below.
            if (alternative == Alt::TwoSided || (alternative == Alt::Less) == (z < 0)) {
                // This is reached by Less at -2, by Greater at 0.8 and by TwoSided at both. On the
                // far side of a one-tailed test the power falls below alpha as n grows, so the
                // inequality would not hold there.
                EXPECT_LT(ClassicalDeficitPowerAt(z, 50, 0.05, alternative), limit);
            }
        }
    }
    // With the controls' mean and SD known, the patient's score is normal about z with SD 1, and
    // Less rejects below -1.6449. That gives Phi(2 - 1.6449) = Phi(0.3551), about 0.6388.
    EXPECT_NEAR(NormalPowerLimit(-2, 0.05, Alt::Less), Phi(2 - 1.6448536269514722), 1e-15);
    // A patient held at the expected score: the statistic tends to that score, the power to 1 or 0.
    PowerQuestion fixed;
    // The other settings keep their defaults until the alternative is changed below; the expected
    // values of 1 and 0 follow from a one-tailed cut at -1.645.
    fixed.FixedPatient = true;
    // A fixed patient adds no spread of its own, so the limit is a step: -2 lies beyond -1.645 and
    // is rejected with certainty, while -1.6 falls short of it and is not.
    EXPECT_EQ(PowerLimit(-2, fixed), 1);
    EXPECT_EQ(PowerLimit(-1.6, fixed), 0);
    // Two-tailed, the cut moves out to 1.96 on either side: 2 passes it on the upper side, and
    // -1.9, which a one-tailed test would reject, does not.
    fixed.Alternative = Alt::TwoSided;
    EXPECT_EQ(PowerLimit(2, fixed), 1);
    EXPECT_EQ(PowerLimit(-1.9, fixed), 0);
    // The finite-sample power must reach the same step. At ten million controls the mean's
    // standard error is about 0.0003, and -2 lies 0.04 beyond the cut, more than a hundred of
    // those errors.
    EXPECT_NEAR(ClassicalDeficitPowerAt(-2, 10000000, 0.05, Alt::TwoSided, true), 1, 1e-9);
    // The second term is the chance of rejecting in the wrong tail, Phi(-3.96), about 0.00004. It
    // is small but far above the tolerance, so a limit that dropped it would fail.
    EXPECT_NEAR(NormalPowerLimit(-2, 0.05, Alt::TwoSided), Phi(2 - 1.959963984540054) + Phi(-2 - 1.959963984540054), 1e-15);
}

// The field under `key`.
const Field& Get(const std::vector<Field>& fields, const std::string& key)
{
    // The result refers into `fields`, so the vector must outlive it; the helpers below copy the
    // value out at once.
    for (const Field& f : fields)
        if (key == f.Key) return f;
    // A key that is not there throws, which fails the test that asked for it. A misspelt key
    // therefore cannot pass as an empty field.
    throw std::logic_error("no field " + key);
}
// std::get throws when the field holds another alternative, so reading a figure through this
// helper also checks that it is stored as a real and not as a whole number or as missing.
long double Real(const std::vector<Field>& fields, const std::string& key)
{
    return std::get<long double>(Get(fields, key).Value);
}
std::int64_t Whole(const std::vector<Field>& fields, const std::string& key)
{
    return std::get<std::int64_t>(Get(fields, key).Value);
}
// True when the key is present but holds no value. A key absent altogether throws in Get, so the
// two situations stay apart.
bool Missing(const std::vector<Field>& fields, const std::string& key)
{
    return std::holds_alternative<std::monostate>(Get(fields, key).Value);
}

// A positive n without a target asks for the power at that n. An n of 0 together with a target
// asks for the smallest sample that reaches it, which is how the sample size tests below call
// this.
DeficitPowerInputs Deficit(int n, std::optional<double> target = std::nullopt, Alt alternative = Alt::Less)
{
    DeficitPowerInputs in{100, 15, 70, {}}; // a patient 2 SDs below the controls
    in.Question.N = n;
    in.Question.TargetPower = target;
    in.Question.Alternative = alternative;
    return in;
}

TEST(PowerTest, SixteenControlsAndAPatientTwoSDsBelowToThePrintedDigits)
{
    // These are the figures a reader can check by hand: z = (70 - 100) / 15 = -2, and the limit is
    // Phi(2 - 1.6449). The plateau of 14 lies below the 16 asked for and does not depend on it.
    const std::vector<Field> f = PowerFields(ClassicalDeficitPower(Deficit(16)));
    EXPECT_PRINTED(Real(f, "power"), "0.5819579");
    EXPECT_PRINTED(Real(f, "power_limit"), "0.6387600");
    EXPECT_PRINTED(Real(f, "expected_z"), "-2.0000");
    EXPECT_EQ(Whole(f, "n"), 16);
    EXPECT_EQ(Whole(f, "n_plateau"), 14);
    // An exact power has no simulation error or study count, and no target was asked for. The
    // three keys must still be in the list, since Missing throws on an absent one.
    for (const char* key : {"mc_se", "simulations", "target_power"}) EXPECT_TRUE(Missing(f, key)) << key;
}

TEST(PowerTest, EveryKeyCarriesItsOwnFigure)
{
    // No two figures share a value, so two keys that were swapped, or one figure written under two
    // keys, show up as a mismatch.
    PowerFigures figures;
    figures.Power = 0.11;
    figures.McSe = 0.22;
    figures.Simulations = 33;
    figures.N = 44;
    figures.TargetPower = 0.55;
    figures.PowerLimit = 0.66;
    figures.NPlateau = 77;
    figures.ExpectedZ = -0.88;
    const std::vector<Field> f = PowerFields(figures);
    // The expected value is the double 0.11 widened, not the literal 0.11L, which is a different
    // number. Widening loses nothing, so exact equality is the right comparison.
    EXPECT_EQ(Real(f, "power"), static_cast<long double>(0.11));
    EXPECT_EQ(Real(f, "mc_se"), static_cast<long double>(0.22));
    EXPECT_EQ(Whole(f, "simulations"), 33);
    EXPECT_EQ(Whole(f, "n"), 44);
    EXPECT_EQ(Real(f, "target_power"), static_cast<long double>(0.55));
    EXPECT_EQ(Real(f, "power_limit"), static_cast<long double>(0.66));
    EXPECT_EQ(Whole(f, "n_plateau"), 77);
    EXPECT_EQ(Real(f, "expected_z"), static_cast<long double>(-0.88));
    // The count makes a newly added key fail here until it is given a figure of its own above.
    EXPECT_EQ(f.size(), 8u);
}

TEST(PowerTest, TheSmallestSampleReachesTheTargetAndOneFewerDoesNot)
{
    struct Case {
        double target;
        Alt alternative;
    };
    // The targets stay below the power's limit for their alternative. The 0.01 lies even below
    // alpha, so 3 controls, the smallest size, already reach it.
    for (const Case c : {Case{0.5, Alt::Less}, Case{0.6, Alt::Less}, Case{0.3, Alt::TwoSided}, Case{0.01, Alt::Less}}) {
        const PowerFigures f = ClassicalDeficitPower(Deficit(0, c.target, c.alternative));
        ASSERT_TRUE(f.N) << c.target << " " << f.Failure;
        EXPECT_GE(*f.Power, c.target);
        // Exact equality: the power reported with the sample size must be the one computed at that
        // size, not one left over from another step of the search.
        EXPECT_EQ(*f.Power, ClassicalDeficitPowerAt(-2, *f.N, 0.05, c.alternative));
        // At 3 there is no smaller valid sample to compare with; the power function is not asked
        // about 2 controls.
        if (*f.N > 3) {
            EXPECT_LT(ClassicalDeficitPowerAt(-2, *f.N - 1, 0.05, c.alternative), c.target);
        }
        EXPECT_EQ(f.TargetPower, c.target);
    }
    EXPECT_EQ(*ClassicalDeficitPower(Deficit(0, 0.5)).N, 7);
}

// A search from a guess finds what the search from the smallest n finds, whether the guess lies
// below, at or above the answer (a pilot simulation's guess can lie on either side).
TEST(PowerTest, TheSearchFromAGuessFindsTheSameSmallestSample)
{
    // The targets climb towards the limit of 0.6388, where the curve flattens and the answer grows
    // quickly, so the search is tried on short and on long distances.
    for (const double target : {0.3, 0.55, 0.63}) {
        const auto power = [&](std::int32_t n) { return ClassicalDeficitPowerAt(-2, n, 0.05, Alt::Less); };
        const std::optional<std::int32_t> answer = SmallestSufficientN(power, target);
        ASSERT_TRUE(answer) << target;
        // The guesses are formed in 64 bits so that the multiple cannot overflow. The last one is
        // the largest 32-bit size, from which a search that doubles or steps upwards without a
        // check would leave the range.
        for (const std::int64_t guess : {3LL, 4LL, *answer - 1LL, *answer + 0LL, *answer + 1LL, 7LL * *answer, 2147483647LL}) {
            // Were the answer 3, the guess one below it would be 2, under the search's lower end.
            if (guess < 3) continue;
            EXPECT_EQ(SmallestSufficientN(power, target, 3, static_cast<std::int32_t>(guess)), answer)
                << "target " << target << " guess " << guess;
        }
    }
    // Out of reach from any guess.
    const auto flat = [](std::int32_t) { return 0.4; };
    // A power that stays at 0.4 reaches 0.5 at no size, so the search must end with no answer
    // rather than go on or return its last size.
    EXPECT_FALSE(SmallestSufficientN(flat, 0.5, 3, 100));
}

// A simulated sample size (its search guided by a pilot on the first eighth of the studies):
// the power at the n found reaches the target and the power at one fewer does not, each with
// the full number of studies.
TEST(PowerTest, ASimulatedSampleSizeIsTheSmallestWhoseSimulatedPowerReachesTheTarget)
{
    for (const double target : {0.45, 0.6}) {
        DeficitPowerInputs in = Deficit(0, target);
        // The first number is the count of studies and the second the number of threads.
        const PowerFigures f = BayesianDeficitPower(in, {100000, 0});
        ASSERT_TRUE(f.N && f.Power) << f.Failure;
        EXPECT_GE(*f.Power, target);
        EXPECT_EQ(f.Simulations, 100000);
        // Dropping the target and setting N turns the same inputs from a search into a plain power
        // calculation, so the search's answer is checked by runs that have no search in them.
        in.Question.TargetPower.reset();
        in.Question.N = *f.N - 1;
        EXPECT_LT(*BayesianDeficitPower(in, {100000, 0}).Power, target) << *f.N;
        in.Question.N = *f.N;
        // Equality to the last bit holds only if a size's studies draw the same numbers whether or
        // not a search came first, and if the figure comes from the full run rather than from the
        // pilot.
        EXPECT_EQ(*BayesianDeficitPower(in, {100000, 0}).Power, *f.Power);
    }
}

TEST(PowerTest, ATargetAtOrAboveTheLimitIsOutOfReach)
{
    // The limit here is 0.63876, so 0.6388 misses it by a few hundred-thousandths. A search that
    // relied on trying ever larger samples would have trouble telling that from a target just
    // below.
    for (const double target : {0.6388, 0.8, 0.999}) {
        const PowerFigures f = ClassicalDeficitPower(Deficit(0, target));
        EXPECT_TRUE(f.TargetUnreachable) << target;
        // Out of reach leaves both the size and the power empty, yet the limit is still reported,
        // so the reader can see how far the target would have to come down.
        EXPECT_FALSE(f.N);
        EXPECT_FALSE(f.Power);
        EXPECT_NEAR(*f.PowerLimit, 0.63876, 1e-5);
        EXPECT_FALSE(f.Failure.empty());
    }
    // Just below the limit it is reached, with many controls.
    const PowerFigures f = ClassicalDeficitPower(Deficit(0, 0.635));
    ASSERT_TRUE(f.N);
    EXPECT_GT(*f.N, 200);
}

TEST(PowerTest, ThePlateauIsWhereOneMoreControlStopsAddingHalfAPoint)
{
    for (const double z : {-1.0, -2.0, -3.0, -4.5}) {
        for (const Alt alternative : {Alt::Less, Alt::TwoSided}) {
            // With mean 0 and SD 1 the score is itself the expected z.
            DeficitPowerInputs in{0, 1, z, {}};
            in.Question.N = 10;
            in.Question.Alternative = alternative;
            const PowerFigures f = ClassicalDeficitPower(in);
            ASSERT_TRUE(f.NPlateau) << f.Failure;
            const std::int32_t plateau = *f.NPlateau;
            // The gain in power from one more control, starting at n. For the 16-control example
            // above, the plateau of 14 means step(13) is at least 0.005 and step(14) is below it.
            const auto step = [&](int n) {
                return ClassicalDeficitPowerAt(z, n + 1, 0.05, alternative) - ClassicalDeficitPowerAt(z, n, 0.05, alternative);
            };
            // A plateau of 3 is the smallest size itself, so there is no earlier step to hold
            // against it.
            if (plateau > 3) {
                EXPECT_GE(step(plateau - 1), 0.005) << z;
            }
            // Three hundred further steps are checked because one small step would not prove a
            // plateau if the gains rose again later. ASSERT stops at the first that does, instead
            // of reporting them all.
            for (int n = plateau; n < plateau + 300; ++n) ASSERT_LT(step(n), 0.005) << "z " << z << " n " << n;
        }
    }
}

TEST(PowerTest, TheCurveHoldsTheChosenNAndTheExactPowers)
{
    const PowerFigures f = ClassicalDeficitPower(Deficit(23));
    const std::vector<std::int32_t> sizes = CurveSampleSizes(f);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), 3);
    // The curve must run to at least twice the chosen size, 2 * 23 = 46, so that what further
    // controls would add can be seen.
    EXPECT_GE(sizes.back(), 46);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // The chosen size has to be among the sizes computed, or its marker would fall between two
    // points of the curve.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 23), sizes.end());
    // The curve takes its powers from a callback; an exact power is passed in the simulated form
    // with zeros for the other two members.
    const PowerCurve curve = PowerCurveOf(f, sizes, [](std::int32_t n) {
        return SimulatedPower{ClassicalDeficitPowerAt(-2, n, 0.05, Alt::Less), 0, 0};
    });
    ASSERT_EQ(curve.Points.size(), sizes.size());
    for (const PowerCurvePoint& p : curve.Points) EXPECT_EQ(p.Power, ClassicalDeficitPowerAt(-2, p.N, 0.05, Alt::Less));
    EXPECT_EQ(curve.ChosenN, 23);
    EXPECT_EQ(curve.Limit, f.PowerLimit);
}

// Within `k` standard errors of their difference.
::testing::AssertionResult Agree(double a, double seA, double b, double seB, double k = 4)
{
    // Errors of independent figures add in squares: 0.003 and 0.004 give 0.005, so k = 4 allows a
    // gap of 0.02. An exact figure is passed with an error of 0; with both errors 0, only equal
    // figures agree.
    const double se = std::sqrt(seA * seA + seB * seB);
    if (std::fabs(a - b) <= k * se) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << std::fabs(a - b) / se << " SEs";
}

TEST(PowerTest, TheBayesianDeficitTestsSimulatedPowerIsTheExactOne)
{
    for (const bool fixed : {false, true})
    for (const Alt alternative : {Alt::Less, Alt::Greater, Alt::TwoSided}) {
        for (const int n : {4, 16, 60}) {
            DeficitPowerInputs in = Deficit(n, std::nullopt, alternative);
            in.Question.FixedPatient = fixed;
            // The score of 125 puts the patient 1.67 SDs above the mean. At 70 the power of
            // Greater would be close to 0, and agreement there would say little.
            if (alternative == Alt::Greater) in.Score = 125;
            const PowerFigures simulated = BayesianDeficitPower(in, {200000, 0});
            const PowerFigures exact = ClassicalDeficitPower(in);
            ASSERT_TRUE(simulated.Power && simulated.McSe) << simulated.Failure;
            EXPECT_EQ(simulated.Simulations, 200000);
            EXPECT_TRUE(Agree(*simulated.Power, *simulated.McSe, *exact.Power, 0))
                << AlternativeName(alternative) << " n " << n << (fixed ? " fixed patient" : "");
        }
    }
}

// The Bayesian test's P in the limit of its draws is the t-test's one-tailed p: the project's
// estimator on a few samples, against the t tail, within its draws' error.
TEST(PowerTest, TheBayesianDeficitTestsPIsTheTTail)
{
    for (const auto& [n, score] : {std::pair{5, 88.0}, std::pair{16, 70.0}, std::pair{40, 104.0}}) {
        std::vector<double> draws(estimation::kDrawCount);
        // A new stream for every case keeps its draws independent of how many the cases before it
        // used.
        distrib::UniformStream stream;
        const distrib::ScopedUniformStream scope(stream);
        const auto r = estimation::BayesianAbnormality({n, 100, 15, score}, draws);
        // The same scaling as in the power calculation: for n = 16 and a score of 70, t = -30 /
        // (15 * 1.0308) = -1.940. The lower tail is meant even for the score of 104, where P is
        // above one half.
        const double t = (score - 100) / (15 * std::sqrt((n + 1.0) / n));
        const double tail = boost::math::cdf(boost::math::students_t_distribution<double>(n - 1.0), t);
        // The spread is taken about the estimate itself. Divided by the root of the number of
        // draws it gives the estimate's standard error, which sets the tolerance below.
        double sd = 0; // of the draws' proportions
        for (const double p : r.Draws) sd += (p - static_cast<double>(r.P)) * (p - static_cast<double>(r.P));
        sd = std::sqrt(sd / static_cast<double>(r.Draws.size()));
        EXPECT_NEAR(static_cast<double>(r.P), tail, 4 * sd / std::sqrt(1e5)) << n;
    }
}

// The prior is left at its default; a caller that wants the standard one sets it afterwards. With
// r = 0.6 the scores' difference is (-2 + 0.2) / sqrt(2 - 1.2) = -2.01 standard units.
DifferencePowerInputs Difference(DifferencePowerTest test, int n, Alt alternative = Alt::Less)
{
    DifferencePowerInputs in;
    in.MeanA = 100;
    in.SDA = 15;
    in.MeanB = 50;
    in.SDB = 10;
    in.R = 0.6;
    in.ScoreA = 70; // z_a = -2
    in.ScoreB = 48; // z_b = -0.2
    in.Test = test;
    in.Question.N = n;
    in.Question.Alternative = alternative;
    return in;
}

TEST(PowerTest, TheUnstandardisedTestsPowerBothWaysAgrees)
{
    for (const Alt alternative : {Alt::Less, Alt::TwoSided})
        for (const int n : {3, 10, 40}) {
            DifferencePowerInputs in = Difference(DifferencePowerTest::Unstandardised, n, alternative);
            const PowerFigures simulated = DifferencePower(in, {400000, 0});
            const PowerFigures exact = UnstandardisedDifferencePowerExact(in);
            ASSERT_TRUE(simulated.Power && exact.Power) << simulated.Failure << exact.Failure;
            EXPECT_TRUE(Agree(*simulated.Power, *simulated.McSe, *exact.Power, 0)) << n;
            // The limit and the expected z follow from the inputs without simulation, so both ways
            // must give them to the last bit, unlike the power.
            EXPECT_EQ(*simulated.PowerLimit, *exact.PowerLimit);
            EXPECT_EQ(*simulated.ExpectedZ, *exact.ExpectedZ);
        }
}

// The revised test's power by simulating every control: n bivariate normal controls and a
// patient from an independent generator, the published test on their summary statistics.
double BruteForceRevisedPower(const DifferencePowerInputs& in, int studies, double alpha, Alt alternative)
{
    // A zero spread puts a fixed patient exactly at the expected scores. The patient's two normals
    // are still drawn below, so both kinds of patient use the generator alike.
    const double spread = in.Question.FixedPatient ? 0 : 1;
    std::mt19937_64 engine(20270102);
    std::normal_distribution<double> normal;
    // rho z1 + root z2 has variance rho^2 + 1 - rho^2 = 1 and correlation rho with z1. For r = 0.6
    // the weights are 0.6 and 0.8, and 0.36 + 0.64 = 1.
    const double rho = in.R, root = std::sqrt(1 - rho * rho);
    const int n = in.Question.N;
    int rejections = 0;
    for (int s = 0; s < studies; ++s) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (int i = 0; i < n; ++i) {
            const double z1 = normal(engine), z2 = normal(engine);
            const double a = in.MeanA + in.SDA * z1, b = in.MeanB + in.SDB * (rho * z1 + root * z2);
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
        }
        const double ma = sa / n, mb = sb / n;
        // The divisor n - 1 gives the sample variances that the published test expects; the
        // covariance below must use the same one, or the correlation formed from the three would
        // be off.
        const double va = (saa - n * ma * ma) / (n - 1), vb = (sbb - n * mb * mb) / (n - 1);
        const double cab = (sab - n * ma * mb) / (n - 1);
        // The patient's pair is drawn after the controls and shares nothing with them, but has the
        // same correlation between its two scores.
        const double z1 = normal(engine), z2 = normal(engine);
        DissociationInputs d;
        d.MeanA = ma;
        d.SDA = std::sqrt(va);
        d.MeanB = mb;
        d.SDB = std::sqrt(vb);
        d.R = cab / std::sqrt(va * vb);
        d.N = n;
        d.ScoreA = in.ScoreA + spread * in.SDA * z1;
        d.ScoreB = in.ScoreB + spread * in.SDB * (rho * z1 + root * z2);
        const RevisedStandardisedDifference t = RevisedStandardisedDifferenceTest(d);
        // The one-tailed p does not tell the direction, so a one-tailed decision also needs the
        // sign of Psi. Without it a patient far out on the wrong side would count as a rejection.
        const bool reject = alternative == Alt::Less      ? t.Psi < 0 && t.OneTailedP < alpha
                            : alternative == Alt::Greater ? t.Psi > 0 && t.OneTailedP < alpha
                                                          : t.TwoTailedP < alpha;
        rejections += reject ? 1 : 0;
    }
    return static_cast<double>(rejections) / studies;
}

TEST(PowerTest, TheRevisedTestsPowerAgreesWithSimulatingEveryControl)
{
    struct Case {
        int n;
        double alpha;
        Alt alternative;
        double scoreA;
        bool fixed;
    };
    for (const Case c : {Case{4, 0.05, Alt::Less, 70, false}, Case{8, 0.10, Alt::TwoSided, 70, false},
                         Case{6, 0.05, Alt::Greater, 124, false}, Case{12, 0.05, Alt::TwoSided, 85, false},
                         Case{5, 0.05, Alt::Less, 70, true}, Case{10, 0.10, Alt::TwoSided, 80, true}}) {
        DifferencePowerInputs in = Difference(DifferencePowerTest::RevisedStandardised, c.n, c.alternative);
        in.ScoreA = c.scoreA;
        in.Question.Alpha = c.alpha;
        in.Question.FixedPatient = c.fixed;
        // At a power of 0.5 the brute-force figure has a standard error of sqrt(0.25 / 40000) =
        // 0.0025, so 4 SEs are about 0.01; the 400000 studies on the other side add little to
        // that.
        const int studies = 40000;
        const double brute = BruteForceRevisedPower(in, studies, c.alpha, c.alternative);
        const PowerFigures f = DifferencePower(in, {400000, 0});
        ASSERT_TRUE(f.Power) << f.Failure;
        EXPECT_TRUE(Agree(*f.Power, *f.McSe, brute, std::sqrt(brute * (1 - brute) / studies)))
            << "n " << c.n << " " << AlternativeName(c.alternative) << (c.fixed ? " fixed patient" : "");
    }
}

TEST(PowerTest, SimulatedFiguresDoNotDependOnTheThreadCount)
{
    DifferencePowerInputs rsdt = Difference(DifferencePowerTest::RevisedStandardised, 9);
    const PowerFigures one = DifferencePower(rsdt, {50000, 1});
    // 50000 studies do not divide evenly by 3, so unequal shares are covered too. Equality to the
    // last bit requires that a study's draws depend on the study and not on the thread that runs
    // it.
    for (const unsigned threads : {2u, 3u, 8u}) {
        const PowerFigures many = DifferencePower(rsdt, {50000, threads});
        EXPECT_EQ(*one.Power, *many.Power) << threads;
        EXPECT_EQ(*one.McSe, *many.McSe);
    }
    DifferencePowerInputs bayes = Difference(DifferencePowerTest::BayesianStandardised, 9);
    // A few hundred studies suffice, since equality and not accuracy is tested, and a study of
    // this test is costly: it draws from a posterior of its own.
    EXPECT_EQ(*DifferencePower(bayes, {300, 1}).Power, *DifferencePower(bayes, {300, 5}).Power);
    // A run leaves the process's stream alone: the desktop programs' draws go on as before.
    const distrib::UniformStream before = distrib::ProcessUniformStream();
    (void)BayesianDeficitPower(Deficit(10), {1000, 1});
    EXPECT_EQ(distrib::ProcessUniformStream().Position, before.Position);
}

// The Bayesian standardised difference test's P with the mean integrated out, against the
// project's test on the same sample, with either prior.
TEST(PowerTest, TheBayesianDifferenceTestsPWithTheMeanIntegratedOutIsTheTestsP)
{
    DissociationInputs in;
    in.MeanA = 100;
    in.SDA = 15;
    in.MeanB = 50;
    in.SDB = 10;
    in.R = 0.6;
    in.N = 12;
    in.ScoreA = 72;
    in.ScoreB = 49;
    // The posterior works on the patient's scores in units of the sample: (72 - 100) / 15 = -1.87
    // and (49 - 50) / 10 = -0.1.
    const double za = (in.ScoreA - in.MeanA) / in.SDA, zb = (in.ScoreB - in.MeanB) / in.SDB;
    for (const Prior prior : {Prior::Standard, Prior::Calibrated}) {
        DifferenceBuffers buffers;
        distrib::UniformStream stream;
        const distrib::ScopedUniformStream scope(stream);
        const double tests = static_cast<double>(prior == Prior::Standard ? BayesianStandardisedDifference(in, buffers).P
                                                                           : CalibratedStandardisedDifference(in, buffers).P);
        double sd = 0; // of the test's draws' probabilities
        for (const double p : buffers.P) sd += (p - tests) * (p - tests);
        sd = std::sqrt(sd / buffers.P.size());
        const bool calibrated = prior == Prior::Calibrated;
        // For N = 12 the standard prior takes 12 and 11, the calibrated one 10 and 10. The tests
        // below follow the same pattern: 10 and 9, or 8 and 8, for 10 controls.
        DifferencePosterior posterior(calibrated ? in.N - 2 : in.N, calibrated ? in.N - 2.0 : in.N - 1.0, calibrated);
        FastStream fast(kPowerSeed, 0);
        // 1 / N stands for the sampling variance of the mean, which the test draws and this
        // calculation integrates out. The 400000 draws keep its own error small, as the tolerance
        // below counts the test's error alone.
        const double limit = posterior.MeanProbability(fast, za, zb, in.R, 1.0 / in.N, 400000);
        EXPECT_NEAR(limit, tests, 4 * sd / std::sqrt(1e5)) << PriorName(prior);
    }
}

// A study's decision against the project's test on the same sample: control samples and
// patients from an independent generator; the decisions agree wherever the test's own P lies
// more than 4 of its standard errors from alpha.
// As r nears 1 the calibrated prior keeps almost no draw: a simulated study of such a case ends
// in the test's own error, as the test does, instead of drawing without end.
TEST(PowerTest, TheCalibratedPosteriorOfACorrelationNearOneEnds)
{
    DifferencePosterior posterior(18, 18.0, true);
    FastStream stream(1, 0);
    // This r is the largest double below 1, so a check for r < 1 lets it through, and the sampling
    // itself has to give up.
    EXPECT_THROW(posterior.Rejects(stream, -2, 0, 0.9999999999999999, 0.05, 0.05, PowerAlternative::Less),
                 std::domain_error);
    // The same posterior and stream go on after the throw: a study that ended in an error must not
    // spoil the next one with an ordinary correlation.
    EXPECT_NO_THROW(posterior.Rejects(stream, -2, 0, 0.5, 0.05, 0.05, PowerAlternative::Less));
}

// Three controls give the standard prior's posterior a few draws beyond the normal Cdf's range:
// those draws are decided (probability 0 or 1), and the power is computed, not refused as one
// patient's estimate would be ("too many standard deviations").
TEST(PowerTest, ThreeControlsGiveTheStandardPriorsPowerDespiteFarOutDraws)
{
    DifferencePowerInputs in;
    in.SDA = in.SDB = 1;
    in.ScoreA = 1.4142; // z_dcc = 1 at r = 0
    in.Test = DifferencePowerTest::BayesianStandardised;
    in.Prior = Prior::Standard;
    in.Question.N = 3;
    in.Question.Alternative = Alt::Greater;
    const PowerFigures f = DifferencePower(in, {0, 0});
    ASSERT_TRUE(f.Power) << f.Failure;
    // The patient lies on the side tested, so the power must exceed alpha; staying below 1 shows
    // that the far-out draws did not decide every study.
    EXPECT_GT(*f.Power, 0.05);
    EXPECT_LT(*f.Power, 1);
    in.Question.N = 0;
    // With many controls the test becomes a normal one at z = 1, whose power is Phi(1 - 1.645),
    // about 0.26. The target must therefore be reported as out of reach, not end in an error from
    // a far-out draw.
    in.Question.TargetPower = 0.999;
    const PowerFigures target = DifferencePower(in, {0, 0});
    EXPECT_TRUE(target.TargetUnreachable) << target.Failure;
}

TEST(PowerTest, TheBayesianDifferenceTestsDecisionIsTheTestsOwn)
{
    std::mt19937_64 engine(11);
    std::normal_distribution<double> normal;
    std::chi_squared_distribution<double> chi(9);
    for (const Prior prior : {Prior::Standard, Prior::Calibrated}) {
        const bool calibrated = prior == Prior::Calibrated;
        DifferencePosterior posterior(calibrated ? 8 : 10, calibrated ? 8.0 : 9.0, calibrated);
        int decided = 0, rejected = 0;
        for (int s = 0; s < 40; ++s) {
            // The sample is drawn as summary statistics, roughly as 10 controls would give them.
            // They need not follow the exact sampling distribution, because both decisions are
            // made on the same figures; tanh keeps r strictly between -1 and 1.
            DissociationInputs in;
            in.N = 10;
            in.MeanA = 0.3 * normal(engine);
            in.MeanB = 0.3 * normal(engine);
            in.SDA = std::sqrt(chi(engine) / 9);
            in.SDB = std::sqrt(chi(engine) / 9);
            in.R = std::tanh(0.7 + 0.35 * normal(engine));
            in.ScoreA = -2.2 + 1.2 * normal(engine);
            in.ScoreB = 1.2 * normal(engine);
            in.Prior = prior;
            DifferenceBuffers buffers;
            double p = 0;
            {
                distrib::UniformStream fresh;
                const distrib::ScopedUniformStream scope(fresh);
                p = static_cast<double>(calibrated ? CalibratedStandardisedDifference(in, buffers).P
                                                   : BayesianStandardisedDifference(in, buffers).P);
            }
            double sd = 0;
            for (const double x : buffers.P) sd += (x - p) * (x - p);
            // The standard error of P: the spread of the draws' probabilities divided by the root
            // of their number.
            const double se = std::sqrt(sd / buffers.P.size()) / std::sqrt(static_cast<double>(buffers.P.size()));
            const double za = (in.ScoreA - in.MeanA) / in.SDA, zb = (in.ScoreB - in.MeanB) / in.SDB;
            FastStream fast(kPowerSeed, static_cast<std::uint64_t>(s));
            // The 0.1 is 1 / N for 10 controls and the 0.05 is alpha. The stream is numbered by
            // the sample, so a failing sample can be run again by itself.
            const bool rejects = posterior.Rejects(fast, za, zb, in.R, 0.1, 0.05, Alt::Less);
            if (std::fabs(p - 0.05) > 4 * se) {
                ++decided;
                EXPECT_EQ(rejects, p < 0.05) << PriorName(prior) << " sample " << s << " P " << p;
            }
            rejected += rejects ? 1 : 0;
        }
        // Samples too close to alpha are skipped above, so at least 35 of the 40 must have been
        // compared, or the test could pass on almost nothing.
        EXPECT_GE(decided, 35);
        // Both outcomes have to occur in number; a decision that came out the same for all samples
        // would fail one of these two bounds.
        EXPECT_GT(rejected, 5);
        EXPECT_LT(rejected, 35);
    }
}

CovariatePowerInputs OneCovariate(int n)
{
    CovariatePowerInputs in;
    // The covariate is 1.5 SDs above its mean, so a control like the patient would be expected to
    // score 100 + 0.5 * 1.5 * 15 = 111.25. With a residual SD of 12.99, the score of 70 is then
    // 3.18 SDs below, not 2.
    in.Case.Tasks = {{"", 100, 15, 70}};
    in.Case.Covariates = {{"", 40, 10, 55}};
    // The matrix is stored flat with the task before the covariate, so element 1 is the
    // correlation between them; the simulation below reads it from there.
    in.Case.Correlations = {1, 0.5, 0.5, 1};
    in.Question.N = n;
    return in;
}

// The covariate test for a deficit by simulating every control: the regression on the
// covariate of n controls, the patient's t on n - 2 df.
double BruteForceCovariatePower(const CovariatePowerInputs& in, int studies)
{
    std::mt19937_64 engine(7);
    std::normal_distribution<double> normal;
    const int n = in.Question.N;
    const double r = in.Case.Correlations[1];
    const CovariateVariable &y = in.Case.Tasks[0], &x = in.Case.Covariates[0];
    const double condSd = y.SD * std::sqrt(1 - r * r);
    // The regression estimates an intercept and a slope, which leaves n - 2 df. The lower quantile
    // is used because the test is for a deficit.
    const double tCrit = StudentQuantile(n - 2.0, in.Question.Alpha);
    int rejections = 0;
    for (int s = 0; s < studies; ++s) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
        for (int i = 0; i < n; ++i) {
            const double z1 = normal(engine), z2 = normal(engine);
            const double xi = x.Mean + x.SD * z1, yi = y.Mean + y.SD * (r * z1 + std::sqrt(1 - r * r) * z2);
            sx += xi;
            sy += yi;
            sxx += xi * xi;
            sxy += xi * yi;
            syy += yi * yi;
        }
        const double mx = sx / n, my = sy / n;
        const double cxx = sxx - n * mx * mx, cxy = sxy - n * mx * my, cyy = syy - n * my * my;
        const double slope = cxy / cxx;
        // The residual sum of squares is what the slope leaves of the task's own sum, divided by
        // its df.
        const double se2 = (cyy - slope * cxy) / (n - 2);
        // The patient's covariate is held at its given value, so the score varies with the
        // conditional SD about the expected score, not with the task's full SD.
        const double patient = y.Value + condSd * normal(engine);
        const double predicted = my + slope * (x.Value - mx);
        // The prediction's extra variance grows with the covariate's distance from the controls'
        // mean. For 12 controls and 1.5 SDs it is about 1/12 + 225 / 1100 = 0.29, which the 1 + h
        // below adds to the patient's own variance.
        const double h = 1.0 / n + (x.Value - mx) * (x.Value - mx) / cxx;
        const double t = (patient - predicted) / std::sqrt(se2 * (1 + h));
        rejections += t < tCrit ? 1 : 0;
    }
    return static_cast<double>(rejections) / studies;
}

TEST(PowerTest, TheCovariateDeficitTestsPowerAgreesWithSimulatingEveryControl)
{
    // Five controls leave 3 df, where the estimated slope is at its most uncertain; twelve leave
    // 10.
    for (const int n : {5, 12}) {
        const CovariatePowerInputs in = OneCovariate(n);
        const int studies = 40000;
        const double brute = BruteForceCovariatePower(in, studies);
        const PowerFigures f = CovariatePower(in, {200000, 0});
        ASSERT_TRUE(f.Power) << f.Failure;
        EXPECT_TRUE(Agree(*f.Power, *f.McSe, brute, std::sqrt(brute * (1 - brute) / studies))) << n;
    }
}

TEST(PowerTest, WithoutCovariatesTheCovariateTestsArePlainOnes)
{
    CovariatePowerInputs one;
    one.Case.Tasks = {{"", 100, 15, 70}};
    one.Case.Correlations = {1};
    one.Question.N = 10;
    const PowerFigures f = CovariatePower(one, {200000, 0});
    ASSERT_TRUE(f.Power) << f.Failure;
    // With no covariate the test reduces to the single-case t on n - 1 df, so the exact power
    // serves as the reference, with no error of its own.
    EXPECT_TRUE(Agree(*f.Power, *f.McSe, *ClassicalDeficitPower(Deficit(10)).Power, 0));

    CovariatePowerInputs two;
    two.Case.Tasks = {{"", 100, 15, 70}, {"", 50, 10, 48}};
    two.Case.Correlations = {1, 0.6, 0.6, 1};
    two.Case.Prior = Prior::Standard;
    two.Question.N = 10;
    const PowerFigures c = CovariatePower(two, {3000, 0});
    DifferencePowerInputs d = Difference(DifferencePowerTest::BayesianStandardised, 10);
    // The helper leaves the default prior in place, so it is set to match the other side; with
    // different priors the two powers need not agree.
    d.Prior = Prior::Standard;
    const PowerFigures b = DifferencePower(d, {3000, 0});
    ASSERT_TRUE(c.Power && b.Power) << c.Failure << b.Failure;
    // Both sides are simulated, so both errors count. With 3000 studies either one is about 0.009
    // at a power of 0.5.
    EXPECT_TRUE(Agree(*c.Power, *c.McSe, *b.Power, *b.McSe));
    EXPECT_EQ(*c.PowerLimit, *b.PowerLimit);
}

TEST(PowerTest, BadInputIsAFailureNotAFigure)
{
    // Bad input must come back as figures without a power and with a message. An exception would
    // also fail these checks, since nothing here catches it.
    const auto fails = [](const PowerFigures& f) { return !f.Power && !f.Failure.empty(); };
    // NaN compares false with everything, so a check written as alpha <= 0 or alpha >= 1 would let
    // it pass; the valid range has to be tested the other way round.
    for (const double alpha : {0.0, 1.0, -0.1, std::nan("")}) {
        DeficitPowerInputs in = Deficit(10);
        in.Question.Alpha = alpha;
        EXPECT_TRUE(fails(ClassicalDeficitPower(in))) << alpha;
        EXPECT_TRUE(fails(BayesianDeficitPower(in, {100, 1}))) << alpha;
    }
    for (const double target : {0.0, 1.0, 1.5}) EXPECT_TRUE(fails(ClassicalDeficitPower(Deficit(0, target)))) << target;
    // Two controls are one below the smallest sample; the searches above start at 3 for the same
    // reason.
    EXPECT_TRUE(fails(ClassicalDeficitPower(Deficit(2))));
    EXPECT_TRUE(fails(BayesianDeficitPower(Deficit(10), {kMaxSimulations + 1, 1})));
    EXPECT_TRUE(fails(BayesianDeficitPower(Deficit(10), {-1, 1})));
    // Three controls give a power under the standard prior, as tested above, but are refused under
    // the prior the helper leaves in place.
    DifferencePowerInputs calibrated = Difference(DifferencePowerTest::BayesianStandardised, 3);
    EXPECT_TRUE(fails(DifferencePower(calibrated, {10, 1})));
    DifferencePowerInputs r = Difference(DifferencePowerTest::RevisedStandardised, 10);
    // At r = 1 the two tasks have no difference left to standardise by: 2 - 2 r is 0.
    r.R = 1;
    EXPECT_TRUE(fails(DifferencePower(r, {10, 1})));
    CovariatePowerInputs singular = OneCovariate(10);
    // A correlation of 1 with the covariate leaves a residual variance of 1 - 1 = 0, so there is
    // no conditional SD to measure the patient by.
    singular.Case.Correlations = {1, 1, 1, 1};
    EXPECT_TRUE(fails(CovariatePower(singular, {10, 1})));
    // With one covariate, two controls leave n - 2 = 0 df and no estimate of the residual
    // variance.
    EXPECT_TRUE(fails(CovariatePower(OneCovariate(2), {10, 1})));
}

} // namespace
