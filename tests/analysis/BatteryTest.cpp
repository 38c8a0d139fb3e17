// Battery base rates: the patient's counts by hand, the population's "j or more" percentages
// against independent computations (the binomial for R = I, the one-dimensional integral for
// equal correlations, exact figures for two tests), reproducibility and the rejections.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include "analysis/Battery.h"

namespace tarnwick::analysis {
namespace {

// Builds small batteries with known answers and checks the library's counts, percentages and
// messages against them. Equicorrelated and Battery make the inputs; these go through
// MakeBatteryRule and PatientFigures for one patient, through ComputeBattery for the whole result,
// or through a BatteryDrawSource for the simulation alone. A percentage vector holds "j or more"
// at index j - 1, so "0 or more" has no entry and counts as 100. Comparisons with theory or with
// another generator allow Monte Carlo error, while comparisons between runs of the same draws ask
// for exact equality. The rejection cases each spoil one valid battery and look for a piece of the
// message.
matrix::CorrelationMatrix Equicorrelated(int k, double r)
{
    matrix::CorrelationMatrix R(k);
    // Row 0 has no pair below the diagonal, and the diagonal keeps the ones of a new matrix. Equal
    // correlations are positive definite only for -1/(k - 1) < r < 1: with k = 3 the lower bound
    // is -0.5, which is why -0.6 can serve as a rejection case below.
    for (int i = 1; i < k; ++i)
        for (int j = 0; j < i; ++j) R.SetPair(i, j, r);
    return R;
}

// Turns z-scores into raw scores on a scale of mean 100 and SD 15, so z = -2 becomes 70 and the
// library has to standardise it back. The tests are named T1, T2 and so on; the rejection cases
// rely on these names in the messages they expect.
BatteryInputs Battery(const std::vector<double>& z, const matrix::CorrelationMatrix& R, double cutoff = 5)
{
    BatteryInputs in;
    for (std::size_t i = 0; i < z.size(); ++i) {
        std::string name(1, 'T');
        name += std::to_string(i + 1);
        in.Tests.push_back({name, 100, 15, 100 + 15 * z[i]});
    }
    in.R = R;
    in.CutoffPercent = cutoff;
    return in;
}

// Four Monte Carlo standard errors of a percentage from kBatteryDraws draws.
double Tolerance(double pct)
{
    const double p = pct / 100;
    // 400 is four standard errors times 100 for percent. At 0% or 100% the root is zero, and the
    // added 1e-9 keeps the margin from vanishing. For 5% the root's numerator is 0.0475, so 100000
    // draws would give about 0.28 points.
    return 400 * std::sqrt(p * (1 - p) / static_cast<double>(kBatteryDraws)) + 1e-9;
}

// 100 P(#{Z_i < z_crit} >= j) for k equicorrelated standard normals (r >= 0): Z_i =
// sqrt(r) W + sqrt(1 - r) E_i, so given W the count is binomial; W integrated out by the
// trapezoid rule on [-10, 10], which is exact to far below Monte Carlo error for this integrand.
double EquicorrelatedLowPct(int k, double r, double cutoff, int j)
{
    const boost::math::normal standard;
    const double zCrit = boost::math::quantile(standard, cutoff / 100);
    constexpr int kSteps = 4000;
    const double h = 20.0 / kSteps;
    double sum = 0;
    for (int s = 0; s <= kSteps; ++s) {
        const double w = -10 + s * h;
        // Given w, Z_i lies below zCrit exactly when E_i lies below this quotient. The division
        // needs r below 1.
        const double p = boost::math::cdf(standard, (zCrit - std::sqrt(r) * w) / std::sqrt(1 - r));
        // The complement at j - 1 is P(count > j - 1), that is P(count >= j), so j must be at
        // least 1. Asking for the complement directly keeps the precision that 1 - cdf would lose
        // in a small tail.
        const double tail = boost::math::cdf(boost::math::complement(boost::math::binomial(k, p), j - 1));
        // The trapezoid rule gives the two end points half weight.
        sum += (s == 0 || s == kSteps ? 0.5 : 1.0) * boost::math::pdf(standard, w) * tail;
    }
    return 100 * sum * h;
}

TEST(BatteryPatientTest, CountsAsWorkedByHand)
{
    // z = -2, -1, 0.5, -1.7 with r = 0.5 throughout and a 5% cut-off (z_crit -1.645, z2 1.960):
    // sd(d_i) = sqrt(1 - 2.5/2 + 10/16) = sqrt(0.375); mean z -1.05, so t = d / 0.6124 =
    // -1.551, 0.082, 2.531, -1.061; pairs have SD 1 and differences 1, 2.5, 0.3, 1.5, 0.7, 2.2.
    const BatteryInputs in = Battery({-2, -1, 0.5, -1.7}, Equicorrelated(4, 0.5));
    ASSERT_EQ(BatteryProblem(in), "");
    const BatteryRule rule = MakeBatteryRule(in.R, in.CutoffPercent);
    EXPECT_NEAR(rule.ZCrit, -1.6448536269514722, 1e-15);
    // Z2 leaves half the cut-off in each tail: for 5% it is the 97.5% point, whereas ZCrit puts
    // the whole 5% in the lower tail.
    EXPECT_NEAR(rule.Z2, 1.959963984540054, 1e-15);
    const BatteryPatient patient = PatientFigures(in, rule);
    // These are the deviations from the mean z, not yet t values; the comparison divides them by
    // their SD, sqrt(0.375).
    const double expectedT[] = {-0.95, 0.05, 1.55, -0.65};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(patient.DeviationT[static_cast<std::size_t>(i)], expectedT[i] / std::sqrt(0.375), 1e-12);
    // -2 and -1.7 lie below -1.645. No t does, the lowest being -1.551; only 2.531 passes 1.960 in
    // size, and of the pairs only 2.5 and 2.2 do.
    EXPECT_EQ(patient.Counts.Low, 2);
    EXPECT_EQ(patient.Counts.DeviationLow, 0);
    EXPECT_EQ(patient.Counts.DeviationTwoTailed, 1);
    EXPECT_EQ(patient.Counts.Pair, 2);
}

// The battery of `k` tests whose first `low` scores lie at z = -3 and the rest at 0.
BatteryInputs WithLowCount(int k, int low, const matrix::CorrelationMatrix& R, double cutoff)
{
    // A z of -3 is low for a cut-off above about 0.135%, and 0 is not low for one below 50%, so
    // the patient's count is exactly `low` at the cut-offs of the table. `low` must not exceed k,
    // or the loop writes past the vector.
    std::vector<double> z(static_cast<std::size_t>(k), 0.0);
    for (int i = 0; i < low; ++i) z[static_cast<std::size_t>(i)] = -3;
    return Battery(z, R, cutoff);
}

// The table fills these by position and the test unpacks them by position, so a change of order
// must be made in all three places.
struct PopulationCase {
    int K;
    double R; // equal correlations; 0 is R = I
    double Cutoff;
    int PatientLow; // the patient's count of abnormally low scores
};

class BatteryLowPctTest : public ::testing::TestWithParam<PopulationCase> {};

TEST_P(BatteryLowPctTest, AgreesWithTheIndependentComputation)
{
    const auto [k, r, cutoff, patientLow] = GetParam();
    const BatteryResult result = ComputeBattery(WithLowCount(k, patientLow, Equicorrelated(k, r), cutoff));
    const BatteryPopulation& population = result.Population;
    ASSERT_EQ(population.LowPct.size(), static_cast<std::size_t>(k));
    // One entry for each possible count of pairs from 1 up: 12 tests have 66 pairs.
    ASSERT_EQ(population.PairPct.size(), static_cast<std::size_t>(k * (k - 1) / 2));
    EXPECT_EQ(population.Draws, kBatteryDraws);
    EXPECT_EQ(result.Patient.Counts.Low, patientLow);
    const std::vector<double> binomial = BinomialAtLeastPct(k, cutoff / 100);
    ASSERT_EQ(population.LowPctIndependent.size(), binomial.size());
    std::vector<double> simulated = population.LowPct;
    if (r == 0) {
        // Uncorrelated tests take the exact binomial figures; the draws must agree with them too.
        EXPECT_TRUE(result.LowExact);
        EXPECT_EQ(population.LowPct, population.LowPctIndependent);
        const matrix::CorrelationMatrix R(k);
        // ComputeBattery has put the binomial figures in LowPct here, so the simulation is run
        // directly. Without this the loop below would compare the binomial with itself.
        simulated = SimulateBatteryOnDriver(BatteryDrawSource(R, MakeBatteryRule(R, cutoff))).LowPct;
    } else {
        EXPECT_FALSE(result.LowExact);
    }
    for (int j = 1; j <= k; ++j) {
        const auto s = static_cast<std::size_t>(j - 1);
        const double exact = r == 0 ? binomial[s] : EquicorrelatedLowPct(k, r, cutoff, j);
        EXPECT_NEAR(simulated[s], exact, Tolerance(exact)) << "j = " << j;
        // The independent figures ignore R, so they must match the binomial in the correlated rows
        // too.
        EXPECT_NEAR(population.LowPctIndependent[s], binomial[s], 1e-9);
    }
    // Everyone has 0 or more low scores, hence 100; a count of 2 reads index 1.
    const double atCount = patientLow == 0 ? 100 : population.LowPct[static_cast<std::size_t>(patientLow - 1)];
    EXPECT_EQ(result.LowPctPatient, atCount);
}

// The rows with r = 0 take the exact branch and the others the integral. The patient's counts
// include both ends: 0, which has no entry, and 3 of 3, which reads the last one.
INSTANTIATE_TEST_SUITE_P(Table, BatteryLowPctTest,
                         ::testing::Values(PopulationCase{2, 0, 5, 0}, PopulationCase{5, 0, 15.87, 2},
                                           PopulationCase{12, 0, 1, 1}, PopulationCase{3, 0.3, 5, 3},
                                           PopulationCase{8, 0.6, 10, 0}, PopulationCase{12, 0.5, 2.5, 4},
                                           PopulationCase{4, 0.8, 1, 2}, PopulationCase{10, 0.2, 15.87, 6}));

// An independent simulation of all three families for a general R: its own generator, its own
// Cholesky root, and the definitions written out plainly.
struct Families {
    // PlainSimulation returns its four vectors by position, so this order is part of its result.
    std::vector<double> Low, DeviationLow, DeviationTwoTailed, Pair;
};
Families PlainSimulation(const matrix::CorrelationMatrix& R, double cutoff, int draws)
{
    const int k = R.Size();
    const boost::math::normal standard;
    const double zCrit = boost::math::quantile(standard, cutoff / 100);
    const double z2 = boost::math::quantile(standard, 1 - cutoff / 200);
    std::vector<std::vector<double>> L(static_cast<std::size_t>(k), std::vector<double>(static_cast<std::size_t>(k)));
    const auto at = [&](int i, int j) -> double& { return L[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
    // Works column by column, since each column needs the ones before it. With r_10 = 0.62 the
    // first column starts 1, 0.62 and the next diagonal entry is sqrt(1 - 0.3844) = 0.785. R must
    // be positive definite, or the root is taken of a negative number or the division is by zero.
    for (int j = 0; j < k; ++j) {
        double d = R(j, j);
        for (int m = 0; m < j; ++m) d -= at(j, m) * at(j, m);
        at(j, j) = std::sqrt(d);
        for (int i = j + 1; i < k; ++i) {
            double v = R(i, j);
            for (int m = 0; m < j; ++m) v -= at(i, m) * at(j, m);
            at(i, j) = v / at(j, j);
        }
    }
    // Var(z_i - mean z) = 1 - (2/k) sum_j r_ij + (1/k^2) sum_jl r_jl, by the definition.
    std::vector<double> sdDev(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        // The deviation is a weighted sum of the z's with weight 1 - 1/k on test i and -1/k on the
        // others; its variance is the double sum of weights times R. For four tests at r = 0.5
        // this gives the 0.375 of the hand-worked case.
        double v = 0;
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < k; ++b) v += ((a == i) - 1.0 / k) * ((b == i) - 1.0 / k) * R(a, b);
        sdDev[static_cast<std::size_t>(i)] = std::sqrt(v);
    }
    const int pairs = k * (k - 1) / 2;
    // One slot more than the largest count, because slot 0 takes the draws with nothing abnormal.
    std::vector<double> low(static_cast<std::size_t>(k) + 1), devLow(low), devTwo(low), pair(static_cast<std::size_t>(pairs) + 1);
    std::mt19937_64 engine(20261216);
    std::normal_distribution<double> normal;
    std::vector<double> e(static_cast<std::size_t>(k)), z(static_cast<std::size_t>(k));
    for (int d = 0; d < draws; ++d) {
        for (double& v : e) v = normal(engine);
        double mean = 0;
        for (int i = 0; i < k; ++i) {
            double v = 0;
            // The root is lower triangular, so terms past m = i are zero. The products give z the
            // correlations of R.
            for (int m = 0; m <= i; ++m) v += at(i, m) * e[static_cast<std::size_t>(m)];
            z[static_cast<std::size_t>(i)] = v;
            mean += v / k;
        }
        int cLow = 0, cDevLow = 0, cDevTwo = 0, cPair = 0;
        // A second loop, because each t needs the finished mean of all k scores.
        for (int i = 0; i < k; ++i) {
            const double zi = z[static_cast<std::size_t>(i)], t = (zi - mean) / sdDev[static_cast<std::size_t>(i)];
            cLow += zi < zCrit;
            cDevLow += t < zCrit;
            cDevTwo += std::fabs(t) > z2;
            for (int l = i + 1; l < k; ++l)
                cPair += std::fabs(zi - z[static_cast<std::size_t>(l)]) / std::sqrt(2 - 2 * R(i, l)) > z2;
        }
        // Each draw adds one to the slot of its exact count in each family; atLeast sums them up
        // afterwards.
        ++low[static_cast<std::size_t>(cLow)];
        ++devLow[static_cast<std::size_t>(cDevLow)];
        ++devTwo[static_cast<std::size_t>(cDevTwo)];
        ++pair[static_cast<std::size_t>(cPair)];
    }
    const auto atLeast = [&](const std::vector<double>& exactly) {
        std::vector<double> pct(exactly.size() - 1);
        double sum = 0;
        // Sums from the largest count down, so each entry includes all larger counts. Tallies {5,
        // 3, 2} from 10 draws give 20 for n = 2, then 50 for n = 1, stored as {50, 20}. Stopping
        // at 1 leaves out slot 0 and keeps the unsigned index from wrapping.
        for (std::size_t n = exactly.size() - 1; n >= 1; --n) pct[n - 1] = 100 * (sum += exactly[n]) / draws;
        return pct;
    };
    return {atLeast(low), atLeast(devLow), atLeast(devTwo), atLeast(pair)};
}

TEST(BatteryPopulationTest, EveryFamilyAgreesWithAPlainSimulationForAGeneralMatrix)
{
    // Correlations of mixed sign and size, as a manual's table has them.
    matrix::CorrelationMatrix R(6);
    // The 15 pairs of six tests, row by row below the diagonal: 0.62 is (1, 0), then 0.35 and 0.48
    // are row 2.
    const double lower[] = {0.62, 0.35, 0.48, 0.10, 0.22, 0.05, -0.15, 0.30, 0.41, 0.55, 0.20, 0.12, 0.28, 0.33, 0.71};
    for (int i = 1, n = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j) R.SetPair(i, j, lower[n++]);
    for (const double cutoff : {2.5, 10.0}) {
        const BatteryResult result = ComputeBattery(Battery({-2.4, -0.3, 0.8, -1.9, 0.1, -2.2}, R, cutoff));
        const Families plain = PlainSimulation(R, cutoff, 200000);
        const BatteryPopulation& p = result.Population;
        // Past the counts that a few draws in 10^5 reach, the two simulations may differ by a few draws.
        constexpr double kRareSlack = 0.005;
        // Both sides carry sampling error, while Tolerance covers one, hence the factor 1.3. The
        // larger percentage sets the margin, so a zero on one side does not shrink it to nothing.
        // A size mismatch leaves only this lambda, before any entry is read out of range, and the
        // other families are still compared.
        const auto agree = [&](const std::vector<double>& ours, const std::vector<double>& theirs, const char* family) {
            ASSERT_EQ(ours.size(), theirs.size()) << family;
            for (std::size_t j = 0; j < ours.size(); ++j)
                EXPECT_NEAR(ours[j], theirs[j], 1.3 * Tolerance(std::max(ours[j], theirs[j])) + kRareSlack) << family << " j = " << j + 1 << " c = " << cutoff;
        };
        agree(p.LowPct, plain.Low, "low");
        agree(p.DeviationLowPct, plain.DeviationLow, "deviation low");
        agree(p.DeviationTwoTailedPct, plain.DeviationTwoTailed, "deviation two-tailed");
        agree(p.PairPct, plain.Pair, "pairs");
    }
}

TEST(BatteryPopulationTest, TheDriverGivesTheSequentialFiguresWhateverTheThreads)
{
    matrix::CorrelationMatrix R = Equicorrelated(7, 0.45);
    R.SetPair(6, 1, -0.2);
    const BatteryDrawSource source(R, MakeBatteryRule(R, 5));
    // The sequential run works on a copy, so the driver starts from an unused source at every
    // thread count.
    BatteryDrawSource sequential = source;
    const BatteryPopulation plain = SimulateBattery(sequential, 30000);
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        const BatteryPopulation p = SimulateBatteryOnDriver(source, 30000, threads);
        EXPECT_EQ(p.LowPct, plain.LowPct) << threads;
        EXPECT_EQ(p.DeviationLowPct, plain.DeviationLowPct) << threads;
        EXPECT_EQ(p.DeviationTwoTailedPct, plain.DeviationTwoTailedPct) << threads;
        EXPECT_EQ(p.PairPct, plain.PairPct) << threads;
        EXPECT_EQ(p.Draws, 30000);
    }
}

TEST(BatteryPopulationTest, ComputeRefusesBadInputsWithTheCheckMessage)
{
    BatteryInputs in = Battery({-2, -1, 0.5}, Equicorrelated(3, 0.3));
    // Indices count from 0 here and from 1 in the message: (2, 1) is reported as row 3, column 2.
    in.R.SetPair(2, 1, 1.2);
    try {
        ComputeBattery(in);
        FAIL() << "computed";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), BatteryProblem(in));
        EXPECT_NE(std::string(e.what()).find("row 3, column 2"), std::string::npos) << e.what();
    }
}

TEST(BatteryPopulationTest, TwoTestsHaveExactFamiliesBAndC)
{
    // With k = 2, t_1 = (z_1 - z_2) / sqrt(2 - 2r) = -t_2 and u_12 = t_1 are standard normal
    // whatever r: one low t with probability 2c (never both), a two-tailed deviation in both
    // or neither with probability c, the pair abnormal with probability c.
    for (const double r : {-0.5, 0.3, 0.9})
        for (const double cutoff : {1.0, 5.0, 15.87}) {
            const matrix::CorrelationMatrix R = Equicorrelated(2, r);
            BatteryDrawSource source(R, MakeBatteryRule(R, cutoff));
            const BatteryPopulation p = SimulateBattery(source);
            EXPECT_NEAR(p.DeviationLowPct[0], 2 * cutoff, Tolerance(2 * cutoff)) << r << " " << cutoff;
            // The two t values are opposite in sign, so both cannot lie below a negative cut-off.
            // This and the two equalities below hold draw by draw, so they need no tolerance.
            EXPECT_EQ(p.DeviationLowPct[1], 0.0);
            EXPECT_NEAR(p.DeviationTwoTailedPct[0], cutoff, Tolerance(cutoff));
            EXPECT_EQ(p.DeviationTwoTailedPct[1], p.DeviationTwoTailedPct[0]);
            EXPECT_EQ(p.PairPct[0], p.DeviationTwoTailedPct[0]);
        }
}

TEST(BatteryPopulationTest, EveryRunStartsFromTheFixedSeeds)
{
    matrix::CorrelationMatrix R = Equicorrelated(6, 0.4);
    R.SetPair(5, 0, -0.1);
    BatteryDrawSource first(R, MakeBatteryRule(R, 5)), second(R, MakeBatteryRule(R, 5));
    const BatteryPopulation a = SimulateBattery(first, 20000);
    const BatteryPopulation b = SimulateBattery(second, 20000);
    // Runs the already used source once more: a run must start over, not continue where the last
    // one stopped.
    const BatteryPopulation again = SimulateBattery(first, 20000);
    for (const BatteryPopulation* other : {&b, &again}) {
        EXPECT_EQ(a.LowPct, other->LowPct);
        EXPECT_EQ(a.DeviationLowPct, other->DeviationLowPct);
        EXPECT_EQ(a.DeviationTwoTailedPct, other->DeviationTwoTailedPct);
        EXPECT_EQ(a.PairPct, other->PairPct);
    }
    // "j or more" never grows with j.
    for (std::size_t j = 1; j < a.PairPct.size(); ++j) EXPECT_LE(a.PairPct[j], a.PairPct[j - 1]);
}

TEST(BatteryPopulationTest, PercentageAtThePatientsCount)
{
    // Three entries for counts 1 to 3; count 0 is answered without reading the vector.
    const std::vector<double> pct{40, 12.5, 2.9};
    EXPECT_EQ(PctAtCount(pct, 0), 100);
    EXPECT_EQ(PctAtCount(pct, 1), 40);
    EXPECT_EQ(PctAtCount(pct, 3), 2.9);
}

// Spoil changes a valid three-test battery in place; Expected is a part of the message, not the
// whole.
struct RejectionCase {
    const char* Name;
    std::function<void(BatteryInputs&)> Spoil;
    const char* Expected;
};
// GoogleTest finds this through the parameter's namespace and prints the case's name instead of
// its raw bytes.
void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.Name; }

class BatteryProblemTest : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(BatteryProblemTest, NamesTheOffendingValue)
{
    BatteryInputs in = Battery({-2, -1, 0.5}, Equicorrelated(3, 0.3));
    GetParam().Spoil(in);
    const std::string problem = BatteryProblem(in);
    EXPECT_NE(problem.find(GetParam().Expected), std::string::npos) << problem;
}

// Changing the number of tests also makes the 3 x 3 matrix misfit, yet the message must still give
// the count. Set writes one cell, leaving 0.3 in its mirror, while SetPair keeps the matrix
// symmetric. In the overflow case both numbers are finite, but their quotient, near 1e600, is
// beyond a double. The closing lambda makes each Name part of a test name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rejections, BatteryProblemTest,
    ::testing::Values(
        RejectionCase{"OneTest", [](BatteryInputs& in) { in.Tests.resize(1); }, "2 to 20 tests; this one has 1"},
        RejectionCase{"TwentyOneTests", [](BatteryInputs& in) { in.Tests.resize(21, in.Tests[0]); }, "this one has 21"},
        RejectionCase{"MatrixOfOtherSize", [](BatteryInputs& in) { in.R = Equicorrelated(4, 0.3); },
                      "4 rows and columns, but 3 variables need a 3 x 3 matrix"},
        RejectionCase{"MatrixNamesOtherTests",
                      [](BatteryInputs& in) { in.R.SetNames({"T1", "Fluency", "T3"}); },
                      "names variable 2 \"Fluency\", but it is \"T2\" here"},
        RejectionCase{"ScoreNotFinite", [](BatteryInputs& in) { in.Tests[2].Score = std::nan(""); },
                      "The score of test 3 (T3) is not a finite number."},
        RejectionCase{"ZeroSD", [](BatteryInputs& in) { in.Tests[1].SD = 0; }, "The SD of test 2 (T2) must be above 0; it is 0."},
        RejectionCase{"CutoffZero", [](BatteryInputs& in) { in.CutoffPercent = 0; }, "above 0 and below 50; it is 0."},
        RejectionCase{"CutoffFifty", [](BatteryInputs& in) { in.CutoffPercent = 50; }, "it is 50."},
        RejectionCase{"MeanNotFinite", [](BatteryInputs& in) { in.Tests[0].Mean = INFINITY; },
                      "The mean of test 1 (T1) is not a finite number."},
        RejectionCase{"ZScoreOverflows", [](BatteryInputs& in) { in.Tests[0].Score = 1e300; in.Tests[0].SD = 1e-300; },
                      "The score of test 1 (T1) lies too far from its mean for its SD"},
        RejectionCase{"CutoffNotFinite", [](BatteryInputs& in) { in.CutoffPercent = std::nan(""); }, "it is nan."},
        RejectionCase{"NotSymmetric", [](BatteryInputs& in) { in.R.Set(1, 0, 0.4); }, "not symmetric: row 2, column 1"},
        RejectionCase{"DiagonalNotOne", [](BatteryInputs& in) { in.R.Set(2, 2, 0.9); }, "diagonal of a correlation matrix must be 1"},
        RejectionCase{"CorrelationOfOne", [](BatteryInputs& in) { in.R.SetPair(2, 0, -1); }, "row 3, column 1 holds -1"},
        RejectionCase{"NotPositiveDefinite", [](BatteryInputs& in) { in.R = Equicorrelated(3, -0.6); },
                      "not positive definite: its leading 3 x 3 block"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tarnwick::analysis
