// The Bayesian Monte Carlo estimator against a plain single-threaded reference of its
// steps, the reference computation's figures, and the sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"
#include "estimation/SortDoubles.h"
#include "estimation/WorkerPool.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using enginetest::RaisesArgumentError;
using tarnwick::estimation::kDrawCount;
using tarnwick::estimation::Precision;

// Checks the Monte Carlo estimator by computing everything twice. Reference makes the draws one
// after another on the calling thread, Library sends the same inputs through the estimator with a
// chosen thread count and precision, and results are compared bit for bit together with the
// stream's final seeds. Later tests set the fast precision against the extended one, run the
// worker pool with thread starts that fail, and hold the sorts against std::sort. Random numbers
// come from the stream in force, so the two sides of a comparison must start from equal streams,
// put in place by a ScopedUniformStream or the fixture.
struct Inputs {
    std::int32_t n;
    double m, s, x;
};

// Intermediate values of one draw in Reference: the chi-square variate c, the normal variate z,
// the standardised score u and its proportion p.
struct Draw {
    double c, z, u, p;
};

// Filled by both Reference and Library, so that the two can be compared member by member; Library
// leaves trace empty.
struct Computation {
    Extended P = 0;
    std::vector<double> draws;  // sorted
    std::vector<double> scores; // u of each draw, in draw order
    std::vector<Draw> trace;    // the first few draws
};

// One computation step by step, single-threaded, from the calling thread's stream:
// chi-square variate, variance, normal variate, mean, standardised score, proportion.
// `reached` follows the index of the draw under way.
Computation Reference(const Inputs& in, std::int32_t N = kDrawCount, std::int32_t* reached = nullptr)
{
    Computation r;
    r.draws.resize(static_cast<std::size_t>(N));
    r.scores.resize(static_cast<std::size_t>(N));
    // A sample of n leaves n - 1 degrees of freedom for its variance.
    tarnwick::distrib::tChi_square_distribution chi(in.n - 1);
    tarnwick::distrib::tNormal_distribution normal(0, 1);
    Extended sum = 0;
    for (std::int32_t k = 0; k < N; ++k) {
        // Stored before anything is drawn, so that if the normal CDF raises, the caller still
        // reads the index of the failing draw.
        if (reached) *reached = k;
        // The chi-square variate must be drawn before the normal one, since both take uniforms
        // from the same stream. Every intermediate is computed in Extended and then rounded to
        // double; the bit comparisons depend on these roundings.
        const double c = static_cast<double>(chi.RandomValue());
        // Reference case, first draw: c = 12.2425 gives v = 225 * 19 / 12.2425 = 349.19. With z =
        // -1.1479 the mean is 100 - 1.1479 * sqrt(349.19 / 20) = 95.20, then u = (70 - 95.20) /
        // 18.687 = -1.3487 and p = 0.0887.
        const double v = static_cast<double>(static_cast<Extended>(in.s) * in.s * (in.n - 1) / c);
        const double z = static_cast<double>(normal.RandomValue());
        const double mu = static_cast<double>(in.m + z * tarnwick::xmath::sqrt(static_cast<Extended>(v) / in.n));
        const double u = static_cast<double>((in.x - static_cast<Extended>(mu)) / tarnwick::xmath::sqrt(static_cast<Extended>(v)));
        const double p = static_cast<double>(normal.Cdf(u));
        r.scores[static_cast<std::size_t>(k)] = u;
        r.draws[static_cast<std::size_t>(k)] = p;
        // Added in draw order, before the sort. A floating-point sum depends on the order of its
        // terms, and P is later compared exactly.
        sum += p;
        if (k < 3) r.trace.push_back({c, z, u, p});
    }
    r.P = sum / N;
    // Only the proportions are sorted; the scores stay in draw order, so index k of the two
    // vectors no longer belongs to the same draw.
    std::sort(r.draws.begin(), r.draws.end());
    return r;
}

// Runs the estimator into buffers shaped like those of Reference. The precision defaults to
// Extended, the one that Reference reproduces bit for bit.
Computation Library(const Inputs& in, unsigned threads, Precision precision = Precision::Extended,
                    std::int32_t N = kDrawCount)
{
    Computation r;
    // A proportion is never negative, so a draw slot that was left unwritten shows up in the
    // comparison.
    r.draws.assign(static_cast<std::size_t>(N), -1);
    r.scores.assign(static_cast<std::size_t>(N), -1);
    r.P = tarnwick::estimation::BayesianAbnormality({in.n, in.m, in.s, in.x}, r.draws,
                                          {.Draws = N, .Threads = threads, .Scores = r.scores, .Precision = precision})
              .P;
    return r;
}

// Stricter than comparing the vectors with ==: it tells -0 from +0 and accepts equal NaN patterns.
// The test for empty keeps a possibly null data() away from memcmp.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Compares the two seeds, which decide what is drawn next. Position is not covered; the precision
// table checks it separately.
void ExpectSameStream(const tarnwick::distrib::UniformStream& a, const tarnwick::distrib::UniformStream& b)
{
    EXPECT_EQ(a.Seed1, b.Seed1);
    EXPECT_EQ(a.Seed2, b.Seed2);
}

// A score two standard deviations below the mean of 20 controls.
const Inputs kReferenceCase{20, 100, 15, 70};

// ---------------------------------------------------------------- reference computation

using ReferenceComputationTest = enginetest::FreshStreamTest;

TEST_F(ReferenceComputationTest, FirstThreeDraws)
{
    // The draws follow one another, so a run of three yields the same values as the first three of
    // a full run.
    const Computation r = Reference(kReferenceCase, 3);
    const char* c[] = {"12.2425376", "12.8978489", "15.8089710"};
    const char* z[] = {"-1.1479177", "-1.5909945", "-1.2217238"};
    const char* p[] = {"0.0887105", "0.0981663", "0.0604328"};
    // Must stop the test on failure, because the loop indexes three entries.
    ASSERT_EQ(r.trace.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_PRINTED(r.trace[k].c, c[k]);
        EXPECT_PRINTED(r.trace[k].z, z[k]);
        EXPECT_PRINTED(r.trace[k].p, p[k]);
    }
}

TEST_F(ReferenceComputationTest, WholeComputationAsPrinted)
{
    const tarnwick::estimation::AbnormalityEstimate e = tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 0);
    // The smaller tail, doubled for the two-tailed figure: 2 * 0.0328915 = 0.0657830.
    const Extended oneTailed = e.P <= 0.5L ? e.P : 1 - e.P;
    EXPECT_EQ(tarnwick::FormatFixed(e.P, 7, '.'), "0.0328915");
    EXPECT_EQ(tarnwick::FormatFixed(oneTailed * 2, 7, '.'), "0.0657830");
    EXPECT_EQ(tarnwick::FormatFixed(e.P * 100, 4, '.'), "3.2891");
    EXPECT_EQ(tarnwick::FormatFixed(e.TwoSidedLower, 4, '.'), "0.2912");
    EXPECT_EQ(tarnwick::FormatFixed(e.TwoSidedUpper, 4, '.'), "11.0714");
    EXPECT_EQ(tarnwick::FormatFixed(e.OneSidedLower, 4, '.'), "0.4303");
    EXPECT_EQ(tarnwick::FormatFixed(e.OneSidedUpper, 4, '.'), "9.0525");
    // The four limits are read at rising positions of one sorted array, so the one-sided pair must
    // lie within the two-sided pair.
    EXPECT_LE(e.TwoSidedLower, e.OneSidedLower);
    EXPECT_LE(e.OneSidedLower, e.OneSidedUpper);
    EXPECT_LE(e.OneSidedUpper, e.TwoSidedUpper);
}

TEST_F(ReferenceComputationTest, SortedProportionsAtTheLimitPositions)
{
    const Computation r = Reference(kReferenceCase);
    EXPECT_PRINTED(r.P, "0.0328915");
    // Positions count from 1 and vector indices from 0, hence the - 1.
    EXPECT_PRINTED(r.draws[2500 - 1], "0.0029119");
    EXPECT_PRINTED(r.draws[97501 - 1], "0.1107144");
    EXPECT_PRINTED(r.draws[5000 - 1], "0.0043027");
    EXPECT_PRINTED(r.draws[95001 - 1], "0.0905251");
    // A limit is the proportion at its position as a percentage: 0.0029119 at position 2500
    // becomes the 0.2912 printed above.
    EXPECT_EQ(tarnwick::estimation::LimitAt(r.draws, tarnwick::estimation::kTwoSidedLowerPosition), r.draws[2499] * 100);
    EXPECT_EQ(tarnwick::estimation::LimitAt(r.draws, tarnwick::estimation::kTwoSidedUpperPosition), r.draws[97500] * 100);
    EXPECT_EQ(tarnwick::estimation::LimitAt(r.draws, tarnwick::estimation::kOneSidedLowerPosition), r.draws[4999] * 100);
    EXPECT_EQ(tarnwick::estimation::LimitAt(r.draws, tarnwick::estimation::kOneSidedUpperPosition), r.draws[95000] * 100);
}

TEST(StreamContinuationTest, SecondComputationContinuesTheStreamAndDiffers)
{
    tarnwick::distrib::UniformStream libraryStream, referenceStream;
    // Optionals let the estimates be filled inside the stream's scope and read after it has ended.
    std::optional<tarnwick::estimation::AbnormalityEstimate> first, second;
    {
        tarnwick::distrib::ScopedUniformStream scope(libraryStream);
        first = tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 0, Precision::Extended);
        second = tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 0, Precision::Extended);
    }
    Computation referenceFirst, referenceSecond;
    {
        tarnwick::distrib::ScopedUniformStream scope(referenceStream);
        // Two runs in a row on one stream, mirroring the two library calls, so that the second
        // starts from the seeds the first left behind.
        referenceFirst = Reference(kReferenceCase);
        referenceSecond = Reference(kReferenceCase);
    }
    EXPECT_EQ(first->P, referenceFirst.P);
    EXPECT_EQ(second->P, referenceSecond.P);
    // The second computation uses later uniforms and so arrives at another estimate. Equality
    // would mean that the stream had been restarted.
    EXPECT_NE(second->P, first->P);
    EXPECT_NE(tarnwick::FormatFixed(second->P, 7, '.'), "0.0328915");
    ExpectSameStream(libraryStream, referenceStream);

    tarnwick::distrib::UniformStream fresh; // a fresh start repeats the first computation
    tarnwick::distrib::ScopedUniformStream scope(fresh);
    // One thread is asked for here and 0 above, so this also checks that the thread argument does
    // not alter P.
    EXPECT_EQ(tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 1, Precision::Extended).P, first->P);
}

// ---------------------------------------------------------------- threads against the reference

struct OracleCase {
    const char* name;
    Inputs inputs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure;
// otherwise it would fall back on the bytes of the struct.
void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class ThreadOracleTest : public testing::TestWithParam<OracleCase> {};

TEST_P(ThreadOracleTest, BitIdenticalToTheReferenceForEveryThreadCount)
{
    const Inputs in = GetParam().inputs;
    // Declared outside the block because its final seeds are compared with those of every threaded
    // run.
    tarnwick::distrib::UniformStream referenceStream;
    Computation expected;
    {
        tarnwick::distrib::ScopedUniformStream scope(referenceStream);
        expected = Reference(in);
    }
    // The library's draws are compared in sorted order, so an unsorted expectation would make the
    // comparison meaningless.
    ASSERT_TRUE(std::is_sorted(expected.draws.begin(), expected.draws.end()));
    for (unsigned threads : {1u, 2u, 3u, 0u}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        // Each thread count needs a stream of its own; a shared one would go on from the previous
        // run and give other draws.
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        const Computation r = Library(in, threads);
        EXPECT_EQ(r.P, expected.P);
        EXPECT_TRUE(SameBits(r.draws, expected.draws));
        EXPECT_TRUE(SameBits(r.scores, expected.scores));
        ExpectSameStream(stream, referenceStream);
    }
}

// The cases reach for the ends of the range: three controls leave two degrees of freedom, a
// million make the sample mean almost certain, and scores 100 standard deviations away press the
// proportions to 0 or 1. The names become part of the test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadOracleTest,
                         testing::Values(OracleCase{"Reference", {20, 100, 15, 70}},
                                         OracleCase{"SmallestSample", {3, 100, 15, 70}},
                                         OracleCase{"ScoreAtTheMean", {20, 100, 15, 100}},
                                         OracleCase{"FarAbove", {20, 0, 1, 100}},
                                         OracleCase{"FarBelow", {20, 0, 1, -100}},
                                         OracleCase{"FourControls", {4, 10, 3, 2}},
                                         OracleCase{"MillionControls", {1000000, 0, 1, 1.5}}),
                         [](const testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

TEST(EstimatorEdgeTest, FarScoresGiveExactlyZeroOrOne)
{
    for (const auto& [x, proportion] : {std::pair{100.0, 1.0}, std::pair{-100.0, 0.0}}) {
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        const tarnwick::estimation::AbnormalityEstimate e = tarnwick::estimation::EstimateAbnormality(20, 0, 1, x, 0);
        // So far out each proportion rounds to exactly 0 or 1. The mean and the limits are then
        // exact as well, and no tolerance is needed.
        EXPECT_EQ(e.P, proportion);
        for (double limit : {e.TwoSidedLower, e.TwoSidedUpper, e.OneSidedLower, e.OneSidedUpper})
            EXPECT_EQ(limit, 100 * proportion);
    }
}

TEST(EstimatorEdgeTest, SmallestSampleAndScoreAtTheMean)
{
    {
        // The inner block ends this stream's scope before the second one is installed below.
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        const tarnwick::estimation::AbnormalityEstimate e = tarnwick::estimation::EstimateAbnormality(3, 100, 15, 70, 0);
        EXPECT_TRUE(std::isfinite(static_cast<double>(e.P)));
        EXPECT_GT(e.P, 0);
        EXPECT_LT(e.P, 0.5L);
    }
    tarnwick::distrib::UniformStream stream;
    tarnwick::distrib::ScopedUniformStream scope(stream);
    const tarnwick::estimation::AbnormalityEstimate e = tarnwick::estimation::EstimateAbnormality(20, 100, 15, 100, 0);
    // With the score at the mean, u reduces to -z / sqrt(n), which is symmetric about 0. The mean
    // proportion is therefore near 1/2 and opposite limits mirror each other around 50, up to
    // sampling noise.
    EXPECT_NEAR(static_cast<double>(e.P), 0.5, 0.005);
    EXPECT_NEAR(e.TwoSidedLower + e.TwoSidedUpper, 100, 1.0);
    EXPECT_NEAR(e.OneSidedLower + e.OneSidedUpper, 100, 1.0);
}

// ---------------------------------------------------------------- errors

// The stream after the reference computation fails, and the draw it failed at.
struct Failure {
    tarnwick::distrib::UniformStream stream;
    // Stays 0 if no argument error was raised, which the caller checks for.
    int messageNo = 0;
    std::int32_t draw = -1;
};

Failure ReferenceFailure(const Inputs& in)
{
    Failure f;
    tarnwick::distrib::ScopedUniformStream scope(f.stream);
    try {
        // The pointer lets Reference report its progress, so after the throw f.draw holds the
        // failing index.
        Reference(in, kDrawCount, &f.draw);
    } catch (const tarnwick::distrib::EArgumentError& e) {
        f.messageNo = e.MessageNo();
    }
    return f;
}

TEST(EstimatorErrorTest, NormalCdfErrorLeavesTheStreamAfterTheFailingDraw)
{
    // Mean 0, sd 0.001: a score of 100 fails at the first draw, one of 40 at the
    // first draw with a large chi-square variate.
    const struct {
        // The score in standard deviations, (x - mu) / sqrt(v), grows with sqrt(c). A score of 100
        // is about 1e5 of them away and fails at once, while 40 fails only when c comes out large
        // enough.
        Inputs in;
        bool firstDraw;
    } cases[] = {{{20, 0, 0.001, 100}, true}, {{20, 0, 0.001, 40}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.x);
        const Failure expected = ReferenceFailure(c.in);
        // Without a failing reference there would be no final stream to compare with, so the test
        // stops here.
        ASSERT_EQ(expected.messageNo, 1361);
        if (c.firstDraw)
            EXPECT_EQ(expected.draw, 0);
        else
            EXPECT_GT(expected.draw, 2 * 512); // beyond the first blocks of a threaded run
        for (const Precision precision : {Precision::Extended, Precision::Fast}) {
            for (unsigned threads : {1u, 2u, 0u}) {
                SCOPED_TRACE(testing::Message() << "threads " << threads << (precision == Precision::Fast ? " fast" : ""));
                tarnwick::distrib::UniformStream stream;
                tarnwick::distrib::ScopedUniformStream scope(stream);
                // Both precisions and every thread count must raise the same message number as the
                // sequential run.
                EXPECT_TRUE(RaisesArgumentError([&] { Library(c.in, threads, precision); }, 1361));
                // Threads may have worked ahead of the failing draw, yet the stream must end where
                // the sequential run stopped, so that the next computation draws the same numbers.
                ExpectSameStream(stream, expected.stream);
            }
        }
    }
}

TEST(EstimatorErrorTest, ShortBuffersAndNoDrawsAreRefused)
{
    // One vector is a value short of 100 and the other just long enough. Swapping their roles
    // below tests the draw buffer and the score buffer in turn.
    std::vector<double> draws(99), scores(100);
    // Keeps this impossible proportion unless a call returns normally, which the check after the
    // refusals relies on.
    Extended P = -1;
    tarnwick::distrib::UniformStream stream;
    tarnwick::distrib::ScopedUniformStream scope(stream);
    const auto refused = [&](std::int32_t N, std::span<double> d, std::span<double> s) {
        try {
            P = tarnwick::estimation::BayesianAbnormality({20, 100, 15, 70}, d, {.Draws = N, .Scores = s}).P;
        } catch (const std::invalid_argument& e) {
            // Returns a copy of the text, which therefore outlives the exception.
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(refused(100, draws, {}), "the draw buffer holds 99 values, 100 are needed");
    EXPECT_EQ(refused(100, scores, draws), "the score buffer holds 99 values, 100 are needed");
    EXPECT_EQ(refused(0, draws, {}), "the draw count must be at least 1, not 0");
    EXPECT_EQ(refused(-5, draws, {}), "the draw count must be at least 1, not -5");
    EXPECT_EQ(P, -1);
    ExpectSameStream(stream, tarnwick::distrib::UniformStream{}); // nothing drawn
}

// ---------------------------------------------------------------- fast against extended

// Runs of both precisions from a fresh stream: the printed figures, where the stream
// stands afterwards, and the error if one was raised.
struct Printed {
    // Either figures and scores are filled and error is empty, or error holds the message and the
    // other two are empty.
    std::vector<std::string> figures;
    tarnwick::distrib::UniformStream stream;
    std::string error;
    std::vector<double> scores;
};

Printed RunPrinted(const Inputs& in, Precision precision, unsigned threads = 0)
{
    Printed r;
    tarnwick::distrib::ScopedUniformStream scope(r.stream);
    // Sized for a full run, because no draw count is passed and the limits are read at fixed
    // positions.
    std::vector<double> draws(kDrawCount);
    r.scores.resize(kDrawCount);
    Extended P = 0;
    try {
        P = tarnwick::estimation::BayesianAbnormality({in.n, in.m, in.s, in.x}, draws,
                                            {.Threads = threads, .Scores = r.scores, .Precision = precision})
                .P;
    } catch (const std::exception& e) {
        r.error = e.what();
        // A failed run may have written part of its scores. Clearing them lets two failed runs
        // compare equal on the error and the stream alone.
        r.scores.clear();
        return r;
    }
    const tarnwick::estimation::AbnormalityEstimate e = tarnwick::estimation::ReadEstimate(P, draws);
    // The smaller tail, as a reader would see it printed; the doubled value and the percentage
    // follow from the same P.
    const Extended oneTailed = P <= 0.5L ? P : 1 - P;
    r.figures = {tarnwick::FormatFixed(oneTailed, 7, '.'),          tarnwick::FormatFixed(oneTailed * 2, 7, '.'),
                 tarnwick::FormatFixed(P * 100, 4, '.'),            tarnwick::FormatFixed(e.TwoSidedLower, 4, '.'),
                 tarnwick::FormatFixed(e.TwoSidedUpper, 4, '.'),    tarnwick::FormatFixed(e.OneSidedLower, 4, '.'),
                 tarnwick::FormatFixed(e.OneSidedUpper, 4, '.')};
    return r;
}

// A few hundred inputs: samples of 3 to 10^6, scores from the mean to far beyond 1000 SDs,
// tiny and huge SDs.
std::vector<Inputs> VariedInputs()
{
    // 11 sizes by 13 offsets by 2 samples give 286 inputs, enough for the floor of 280 that the
    // table test asserts.
    const std::int32_t sizes[] = {3, 4, 5, 7, 12, 20, 45, 100, 1000, 100000, 1000000};
    const double offsets[] = {0, 1e-9, 0.01, -0.3, 1, -1.7, 2.5, -4, 6, -12, 40, -1500, 30000};
    const std::pair<double, double> samples[] = {{100, 15}, {0, 1}, {-3.5, 1e-6}, {250000, 40000}, {1e-3, 2e-5}};
    std::vector<Inputs> inputs;
    int k = 0;
    for (std::int32_t n : sizes)
        for (double offset : offsets) {
            // k moves on by one for each pair, so the five samples rotate against the 13 offsets
            // and an offset meets another sample at the next size.
            const auto& [m, s] = samples[static_cast<std::size_t>(k++) % std::size(samples)];
            // Offsets are counted in standard deviations, so they mean the same for an sd of 1e-6
            // as for one of 40000.
            inputs.push_back({n, m, s, m + offset * s});
            // the same shift at a second sample, for a second view of each size
            const auto& [m2, s2] = samples[static_cast<std::size_t>(k + 2) % std::size(samples)];
            inputs.push_back({n, m2, s2, m2 + offset * s2 * 1.37});
        }
    return inputs;
}

// The table in four parts (inputs k, k + 4, k + 8 ...), each a test of its own, so that the
// parts run at once where tests run in parallel: it is the longest test there is.
constexpr int kTableParts = 4;

// The parameter is the number of the part, from 0 to kTableParts - 1.
class FastPrecisionTableTest : public testing::TestWithParam<int> {};

TEST_P(FastPrecisionTableTest, PrintsWhatExtendedPrintsAndLeavesTheSameStream)
{
    // Where P or a limit lies within about 1e-12 of a rounding boundary the last printed
    // digit may legitimately differ; no input of this table does.
    const std::vector<Inputs> inputs = VariedInputs();
    ASSERT_GE(inputs.size(), 280u);
    int raised = 0;
    // Part 1 takes inputs 1, 5, 9 and so on. Together the parts cover each input once, about 71
    // apiece.
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < inputs.size(); i += kTableParts) {
        const Inputs& in = inputs[i];
        SCOPED_TRACE(testing::Message() << "n " << in.n << ", m " << in.m << ", s " << in.s << ", x " << in.x);
        const Printed extended = RunPrinted(in, Precision::Extended);
        const Printed fast = RunPrinted(in, Precision::Fast);
        // Compared as printed text, since P and the limits may differ in their last bits between
        // the precisions.
        EXPECT_EQ(fast.figures, extended.figures);
        EXPECT_EQ(fast.error, extended.error);
        // The scores must agree to the bit, so the two precisions may part only in the step from
        // score to proportion and in what is computed from it.
        EXPECT_TRUE(SameBits(fast.scores, extended.scores));
        ExpectSameStream(fast.stream, extended.stream);
        EXPECT_EQ(fast.stream.Position, extended.stream.Position);
        // Adds 1 for an input that raised in the extended run.
        raised += !extended.error.empty();
    }
    EXPECT_GT(raised, 0); // every part reaches the 1361 error too
    // Fewer than 10 failures per part keep most of the table comparing real figures instead of two
    // equal error texts.
    EXPECT_LT(raised, 40 / kTableParts);
}

// The upper end of Range is excluded, so this makes parts 0 to 3.
INSTANTIATE_TEST_SUITE_P(Part, FastPrecisionTableTest, testing::Range(0, kTableParts));

TEST(FastPrecisionTest, SameBitsWhateverTheThreadCount)
{
    for (const Inputs& in : {kReferenceCase, Inputs{3, 0, 1, 2.5}, Inputs{1000000, 0, 1, -0.2}}) {
        SCOPED_TRACE(in.n);
        tarnwick::distrib::UniformStream one;
        Computation expected;
        {
            tarnwick::distrib::ScopedUniformStream scope(one);
            // The expectation is the fast precision on one thread, not the extended result,
            // because P and the draws of the two precisions need not share their bits.
            expected = Library(in, 1, Precision::Fast);
        }
        for (unsigned threads : {2u, 3u, 5u, 0u}) {
            SCOPED_TRACE(threads);
            tarnwick::distrib::UniformStream stream;
            tarnwick::distrib::ScopedUniformStream scope(stream);
            const Computation r = Library(in, threads, Precision::Fast);
            EXPECT_EQ(r.P, expected.P);
            EXPECT_TRUE(SameBits(r.draws, expected.draws));
            EXPECT_TRUE(SameBits(r.scores, expected.scores));
            ExpectSameStream(stream, one);
        }
    }
}

TEST(StitchTest, SegmentsThatNeverMeetTheirNeighbourGiveTheSameDraws)
{
    // Parses that give up at once, or after a few uniforms: the stitch draws on its own
    // from the true position until it finds a parse that has met the sequence.
    for (const Inputs& in : {kReferenceCase, Inputs{3, 0, 1, 0.4}, Inputs{1000000, 5, 2, 4}}) {
        tarnwick::distrib::UniformStream referenceStream;
        Computation expected;
        {
            tarnwick::distrib::ScopedUniformStream scope(referenceStream);
            // One thread at the ordinary meeting limit serves as the expectation for the runs
            // below.
            expected = Library(in, 1);
        }
        for (std::uint64_t limit : {0u, 3u, 40u}) {
            SCOPED_TRACE(testing::Message() << "n " << in.n << ", meeting limit " << limit);
            // This setting lasts beyond the call, so it is made after the expectation has been
            // computed and undone once the run is over.
            tarnwick::estimation::detail::SetMeetingLimit(limit, true);
            tarnwick::distrib::UniformStream stream;
            {
                tarnwick::distrib::ScopedUniformStream scope(stream);
                // Several threads are needed here: a parse can only miss its neighbour when the
                // draws are divided into segments.
                const Computation r = Library(in, 3);
                EXPECT_EQ(r.P, expected.P);
                EXPECT_TRUE(SameBits(r.draws, expected.draws));
                EXPECT_TRUE(SameBits(r.scores, expected.scores));
            }
            // Puts the limit back to 65536 so that the next expectation, and the tests that
            // follow, do not run with the tiny one.
            tarnwick::estimation::detail::SetMeetingLimit(1u << 16, false);
            ExpectSameStream(stream, referenceStream);
        }
    }
}

TEST(FastPrecisionTest, LaterComputationsContinueTheStreamAsExtendedDoes)
{
    // Each side keeps its stream through all three rounds, so a difference in the uniforms used up
    // by one round would also shift the rounds after it.
    tarnwick::distrib::UniformStream fastStream, extendedStream;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        std::string fast, extended;
        {
            tarnwick::distrib::ScopedUniformStream scope(fastStream);
            // Thread count and precision are left at their defaults, while the other side asks for
            // Extended by name. The seven printed decimals must agree.
            fast = tarnwick::FormatFixed(tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70).P, 7, '.');
        }
        {
            tarnwick::distrib::ScopedUniformStream scope(extendedStream);
            extended = tarnwick::FormatFixed(tarnwick::estimation::EstimateAbnormality(20, 100, 15, 70, 0, Precision::Extended).P, 7, '.');
        }
        EXPECT_EQ(fast, extended);
        ExpectSameStream(fastStream, extendedStream);
    }
}

// ---------------------------------------------------------------- worker pool

// Starts threads as std::thread does, counting those alive; the start numbered `failAt`
// (from 0, counted since `started` was last reset) and every later one fail.
struct CountingStarter {
    // The counters are shared pointers so that copies of the starter count together and the test
    // can read them through its own object.
    std::shared_ptr<std::atomic<int>> alive = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    // Far more starts than a test makes, so by default none fails.
    int failAt = 1 << 30;

    std::thread operator()(std::function<void()> body) const
    {
        // fetch_add returns the count before the increment, so the first start is number 0. With
        // failAt = 1 one thread starts and the next attempt throws; failed attempts are counted
        // too.
        if (started->fetch_add(1) >= failAt)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // Raised before the thread exists, so that a thread which ends at once cannot bring the
        // count below zero.
        alive->fetch_add(1);
        // The thread captures the shared counter and owns the body, so it does not depend on the
        // starter staying alive.
        return std::thread([alive = alive, body = std::move(body)] {
            body();
            alive->fetch_sub(1);
        });
    }
};

TEST(WorkerPoolTest, FailedStartsLeaveFewerThreadsAndTheSameResult)
{
    // An immediately called lambda confines the stream's scope, so it does not reach into the runs
    // below.
    const Computation reference = [] {
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        return Library(kReferenceCase, 1);
    }();
    for (int failAt : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "failing from start " << failAt);
        CountingStarter starter;
        starter.failAt = failAt;
        {
            tarnwick::estimation::ScopedThreadStarter seam(starter);
            {
                tarnwick::estimation::WorkerPool pool(4);
                // The calling thread counts as one of the four. With failAt = 2 two helpers start
                // and the pool reports 3; with failAt = 0 the caller works alone.
                EXPECT_EQ(pool.Threads(), 1u + static_cast<unsigned>(failAt));
            }
            // Destroying the pool must have ended its threads, so the count is read after the
            // inner block.
            EXPECT_EQ(starter.alive->load(), 0);
            for (const Precision precision : {Precision::Extended, Precision::Fast}) {
                // The pool above, and the previous precision, have already used up starts. Without
                // the reset the failure would come at an earlier start in this run.
                starter.started->store(0);
                tarnwick::distrib::UniformStream stream;
                tarnwick::distrib::ScopedUniformStream scope(stream);
                const Computation r = Library(kReferenceCase, 4, precision);
                // One more than the successful starts: the first failure ends the attempts,
                // although four threads were asked for.
                EXPECT_EQ(starter.started->load(), failAt + 1);
                // The expectation was computed in Extended, so P and the draws are compared to the
                // bit for that precision alone. The scores are the same in both.
                if (precision == Precision::Extended) {
                    EXPECT_EQ(r.P, reference.P);
                    EXPECT_TRUE(SameBits(r.draws, reference.draws));
                }
                EXPECT_TRUE(SameBits(r.scores, reference.scores));
            }
        }
        EXPECT_EQ(starter.alive->load(), 0); // no thread left behind
    }
}

// Not derived from std::exception, so it reaches the caller only if the pool passes on exceptions
// of any type.
struct NotAStdException {
    int code;
};

TEST(WorkerPoolTest, EveryTaskRunsOnceAndAnExceptionOfAnyTypeReachesTheCallerOnce)
{
    CountingStarter starter;
    tarnwick::estimation::ScopedThreadStarter seam(starter);
    {
        tarnwick::estimation::WorkerPool pool(3);
        ASSERT_EQ(pool.Threads(), 3u);
        // Tasks run on several threads, so the counters are atomic. The vector gets its full size
        // here because atomics cannot be moved when it grows.
        std::vector<std::atomic<int>> runs(1000);
        pool.Run(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
        // Exactly 1 rules out both a skipped index and one handed to two threads.
        for (const auto& r : runs) ASSERT_EQ(r.load(), 1);

        for (int round = 0; round < 20; ++round) {
            std::atomic<int> thrown{0};
            try {
                pool.Run(64, [&](std::size_t i) {
                    // Tasks 3, 8, 13 up to 63 throw, 13 of the 64, so several may fail at about
                    // the same time while a single exception comes out of Run.
                    if (i % 5 == 3) {
                        thrown.fetch_add(1);
                        // Odd rounds throw the plain struct and even rounds a standard exception;
                        // the handlers check that the type matches the round.
                        if (round % 2) throw NotAStdException{static_cast<int>(i)};
                        throw std::runtime_error("task " + std::to_string(i));
                    }
                });
                ADD_FAILURE() << "nothing reached the caller";
            } catch (const NotAStdException& e) {
                EXPECT_EQ(round % 2, 1);
                // Which failing task is reported depends on timing, so only the property shared by
                // all of them is checked.
                EXPECT_EQ(e.code % 5, 3);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(round % 2, 0);
                EXPECT_EQ(std::string(e.what()).rfind("task ", 0), 0u);
            }
            // No exact count is expected, since the pool may or may not start the remaining tasks
            // after a failure.
            EXPECT_GE(thrown.load(), 1);
            // The pool is usable after a failed job, and the failure does not come back.
            std::atomic<int> after{0};
            pool.Run(10, [&](std::size_t) { after.fetch_add(1); });
            EXPECT_EQ(after.load(), 10);
        }
    }
    EXPECT_EQ(starter.alive->load(), 0);
}

// ---------------------------------------------------------------- sorts

std::vector<double> RandomValues(std::size_t count, unsigned seed)
{
    // A fixed seed makes the values repeat from run to run.
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> value(-1000, 1000);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<double> v(count);
    for (double& d : v) {
        switch (pick(engine)) {
        case 0: d = 0; break;
        case 1: d = 1; break;
        // Gives whole numbers from -10 to 10, and -0.0 when a small negative value is rounded.
        case 2: d = std::round(value(engine) / 100); break; // many repeats
        default: d = value(engine);
        }
    }
    return v;
}

TEST(RadixSortDoublesTest, MatchesStdSort)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    std::vector<double> v = RandomValues(30000, 7);
    // Signed zeros, subnormals and the largest magnitudes of both signs are the values whose bit
    // patterns a radix sort must treat with care: as raw integers, negative doubles sort above
    // positive ones and in reverse.
    v.insert(v.end(), {-0.0, 0.0, -0.0, tiny, -tiny, huge, -huge, 1e-300, -1e300, 1.0, 0.0});
    std::vector<double> expected = v;
    std::sort(expected.begin(), expected.end());
    tarnwick::estimation::RadixSortDoubles(v);
    EXPECT_EQ(v, expected); // -0 and +0 compare equal; every other value bit for bit
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));

    std::vector<double> proportions(kDrawCount);
    std::mt19937_64 engine(11);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_real_distribution<double> inside(0, 1);
    // About a third are 0, two ninths are 1 and the rest lie between, as when many scores are far
    // out.
    for (double& p : proportions) p = pick(engine) == 0 ? 0.0 : pick(engine) == 0 ? 1.0 : inside(engine);
    std::vector<double> sorted = proportions;
    std::sort(sorted.begin(), sorted.end());
    tarnwick::estimation::RadixSortDoubles(proportions);
    // This array holds no negative zero, so values that compare equal have the same bits and the
    // stricter comparison can be used.
    EXPECT_TRUE(SameBits(proportions, sorted));
}

TEST(RadixSortDoublesTest, ValuesAtSortedPositionsAreThoseOfTheSort)
{
    // Random values with many repeats, proportions of which most are 0 or 1, one value
    // throughout, and signed zeros with extremes; positions at the ends, in one count together,
    // and the four limits'.
    std::vector<double> proportions(kDrawCount);
    std::mt19937_64 engine(5);
    // The narrow range gives these values nearly the same leading bits, so they cannot be told
    // apart by their high digits alone.
    std::uniform_real_distribution<double> inside(0.0299, 0.0301);
    for (double& p : proportions) p = engine() % 3 == 0 ? 0.0 : engine() % 3 == 0 ? 1.0 : inside(engine);
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> extremes = RandomValues(5000, 9);
    // Seven values on top of 5000, so 5007 is the last valid position.
    extremes.insert(extremes.end(), {-0.0, 0.0, -0.0, tiny, -tiny, 1e300, -1e300});
    const std::vector<std::pair<std::vector<double>, std::vector<std::int32_t>>> cases = {
        {RandomValues(30000, 4), {1, 30000, 15000, 15001, 2}},
        {proportions, {2500, 97501, 5000, 95001}},
        {std::vector<double>(1000, 0.25), {1, 1000, 500}},
        {extremes, {1, 2, 3, 2500, 5007, 5006}},
    };
    for (const auto& [values, positions] : cases) {
        std::vector<double> sorted = values;
        // The expectation comes from the radix sort and not from std::sort, which may leave -0 and
        // +0 in either order. The bitwise check needs one definite order.
        tarnwick::estimation::RadixSortDoubles(sorted);
        // The results go into a buffer that must already have one slot per position.
        std::vector<double> got(positions.size()), expected;
        for (const std::int32_t p : positions) expected.push_back(sorted[static_cast<std::size_t>(p - 1)]);
        tarnwick::estimation::ValuesAtSortedPositions(values, positions, got);
        EXPECT_TRUE(SameBits(got, expected)) << values.size() << " values";
    }
}

TEST(RadixSortDoublesTest, GuessedValuesAreTakenOnlyWhereTheCountsConfirmThem)
{
    // Proportions with repeats and zeros; the true values guessed, guesses a value too high and
    // a hair above or below, a repeated value guessed at the edges of its run, and guesses of
    // zero and NaN.
    std::vector<double> values(kDrawCount);
    std::mt19937_64 engine(17);
    std::uniform_real_distribution<double> inside(0, 1);
    for (double& v : values) v = engine() % 64 == 0 ? 0.0 : engine() % 11 == 0 ? 0.25 : inside(engine);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // Turns a position counted from 1 into the value at that place of the full sort.
    const auto at = [&](std::int32_t position) { return sorted[static_cast<std::size_t>(position - 1)]; };
    const std::vector<std::int32_t> limits(std::begin(tarnwick::estimation::kLimitPositions),
                                           std::end(tarnwick::estimation::kLimitPositions));
    std::vector<double> truth;
    for (const std::int32_t p : limits) truth.push_back(at(p));
    ASSERT_GT(truth[0], 0.0); // fewer zeros than the lowest position
    std::vector<double> off = truth;
    // The value one place further on: a genuine member of the data, but with the wrong rank, which
    // only counting can reveal.
    off[2] = at(tarnwick::estimation::kLimitPositions[2] + 1);
    // lower_bound gives the index of the first 0.25, and adding 1 makes it a position. The run
    // holds thousands of equal values, so run + 100 still falls inside it.
    const std::int32_t run = static_cast<std::int32_t>(std::lower_bound(sorted.begin(), sorted.end(), 0.25) - sorted.begin()) + 1;
    // Good and bad guesses are mixed within a row, so a wrong one must not spoil its neighbours.
    // NaN compares false with everything and so cannot be confirmed by counts. The last row has
    // two positions instead of four.
    const std::vector<std::pair<std::vector<std::int32_t>, std::vector<double>>> cases = {
        {limits, truth},
        {limits, off},
        {limits, {std::nextafter(truth[0], 1.0), truth[1], truth[2], truth[3]}},
        {limits, {truth[0], std::nextafter(truth[1], 0.0), truth[2], truth[3]}},
        {{run, run + 100, 1, kDrawCount}, {0.25, 0.25, 0.0, at(kDrawCount)}},
        {{run, run + 100, 5000, kDrawCount}, {0.25, 0.25, at(5000), at(kDrawCount)}},
        {{run, 2500, 5000, 95001}, {0.25, std::nan(""), at(5000), at(95001)}},
        {{2500, 5000}, {at(2500), at(5000)}},
    };
    for (const auto& [positions, guesses] : cases) {
        std::vector<double> expected, got(positions.size());
        // Taken from the sorted data and never from the guesses, so a wrong guess that was
        // accepted fails the comparison.
        for (const std::int32_t p : positions) expected.push_back(at(p));
        tarnwick::estimation::ValuesAtSortedPositionsGuessed(values, guesses, positions, got);
        EXPECT_TRUE(SameBits(got, expected)) << positions[0] << " " << guesses[0];
    }
}

TEST(RadixSortDoublesTest, TrivialAndUniformArrays)
{
    std::vector<double> empty;
    // There is nothing to compare afterwards; the check is that an empty vector, whose data
    // pointer may be null, is accepted.
    tarnwick::estimation::RadixSortDoubles(empty);
    std::vector<double> one{4.5};
    tarnwick::estimation::RadixSortDoubles(one);
    EXPECT_EQ(one, (std::vector<double>{4.5}));
    // With equal values every digit falls into a single bucket, the extreme case for a radix pass.
    std::vector<double> same(1000, 0.25);
    tarnwick::estimation::RadixSortDoubles(same);
    EXPECT_EQ(same, std::vector<double>(1000, 0.25));
}

} // namespace
