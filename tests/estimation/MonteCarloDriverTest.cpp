// The Monte Carlo driver with draw sources of the shapes coming methods take (a draw with a
// rejection step, whose uniforms vary from draw to draw; a draw that yields several values and
// no probability) against plain sequential loops, and the variates shared between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"
#include "distrib/VectorNormalCdf.h"
#include "estimation/BayesianAbnormality.h"
#include "estimation/MonteCarloDriver.h"
#include "estimation/ScratchSpace.h"
#include "estimation/SortDoubles.h"
#include "tests/support/TestSupport.h"

using tarnwick::Extended;

namespace {

using tarnwick::estimation::ValueColumn;

// Normals until one lies within (-1, 1): the value z * scale, with a probability, and the
// attempts it took (a count). A draw that needs `failAttempts` attempts or more fails.
class RejectionDraw {
public:
    // One draw's random part on its own: the accepted normal and how many normals were drawn to
    // get it. The scale and the failure limit stay out of it, so the same variates can serve runs
    // that differ in those two.
    struct Variates {
        double z;
        int attempts;
    };
    // Must agree with the extent of the span that Values fills and with the number of columns
    // handed to RunDraws, which refuses any other number.
    static constexpr std::size_t kValues = 2;

    RejectionDraw(double scale, int failAttempts, int key = 0) : scale_(scale), failAttempts_(failAttempts), key_(key) {}

    // Draws one set of variates. RandomValue takes no stream, so the scope is what ties it to the
    // caller's stream. The call is counted before anything is drawn.
    Variates Next(tarnwick::distrib::UniformStream& stream)
    {
        nexts_->fetch_add(1);
        const tarnwick::distrib::ScopedUniformStream scope(stream);
        Variates v{0, 0};
        // At least one normal is needed, hence the test at the end. About 68% of normals lie
        // within (-1, 1), so a draw takes some 1.46 attempts on average and the stream moves by a
        // different amount from draw to draw.
        do {
            v.z = static_cast<double>(normal_.RandomValue());
            ++v.attempts;
        } while (std::fabs(v.z) >= 1);
        return v;
    }
    // Turns variates into the two values without touching the stream. Because the failure is
    // raised here and not in Next, a failing draw has already used its uniforms, and the stream
    // stands after it.
    void Values(const Variates& v, std::span<double, 2> out) const
    {
        // With a limit of 9, a draw of 8 attempts passes and one of 9 fails. Nine or more means
        // that the first eight normals were all rejected: 0.3173^8, about 0.0001. A limit of 1000
        // is in practice never reached.
        if (v.attempts >= failAttempts_) throw std::domain_error("too many attempts");
        out[0] = v.z * scale_;
        out[1] = v.attempts;
    }
    double MeetingLength() const { return 20; }
    // Runs with reuse on find each other's variates by this key. The scale and the limit need no
    // part in it, since they enter only in Values.
    int VariateKey() const { return key_; }

    // Calls of Next on this source and on all its copies together.
    int Nexts() const { return nexts_->load(); }

private:
    tarnwick::distrib::tNormal_distribution normal_{0, 1};
    double scale_;
    int failAttempts_;
    int key_;
    // RunDraws is given a const source while Next is not const, so drawing happens on copies. The
    // shared counter lets the test read the total from the source it kept, and it is atomic
    // because copies may draw on several threads at once.
    std::shared_ptr<std::atomic<int>> nexts_ = std::make_shared<std::atomic<int>>(0); // shared by the copies
};

// What one run leaves behind. The first mean is that of the probabilities, the second that of the
// attempts. Values and probabilities are sorted, attempts stay in draw order. After an error the
// vectors are empty and the means 0.
struct Outcome {
    std::array<Extended, 2> means{};
    std::vector<double> values, probabilities, attempts;
    std::string error;
    // Default-constructed, so each run starts from the same state; afterwards it holds the state
    // the run left.
    tarnwick::distrib::UniformStream stream;
};

// Compares bytes, not numbers: 0.0 and -0.0 differ here although == calls them equal, and a NaN
// matches its own copy. The test for empty keeps memcmp from being handed the null pointer an
// empty vector may return.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Large enough that a failure of about one draw in 10^4 is expected some three times in a run.
// Being constexpr, it can also stand in a braced list of int32_t positions without a narrowing
// error.
constexpr std::size_t kCount = 30000;

// The plain sequence: each draw's variates, values and probability in turn; the first that
// raises ends it with the stream after that draw.
Outcome Sequential(RejectionDraw source)
{
    Outcome o;
    tarnwick::distrib::ScopedUniformStream scope(o.stream);
    // Filled locally and copied to the outcome only after the last draw, so a run that raises
    // leaves the outcome's vectors empty, as Driven does too.
    std::vector<double> values, probabilities, attempts;
    try {
        // Added up in Extended and in draw order, before any sorting. Rounding depends on the
        // order of the terms, so the driver can match these means exactly only if its result
        // equals that of this order.
        Extended sums[2] = {0, 0};
        for (std::size_t k = 0; k < kCount; ++k) {
            const RejectionDraw::Variates v = source.Next(o.stream);
            double out[2];
            source.Values(v, std::span<double, 2>(out));
            double p = 0;
            // A block of one score; the result is the number of probabilities obtained, so 0 means
            // this score has none. With a scale of 1e6, z = 0.5 gives the score 500000, which is
            // beyond the range.
            if (tarnwick::distrib::StandardNormalCdfDouble(std::span<const double>(out, 1), std::span<double>(&p, 1)) == 0) {
                // Called for its exception, whose text becomes the expected error. The logic_error
                // after it is reached only if Cdf returns after all, and then shows up as a
                // different message.
                tarnwick::distrib::tNormal_distribution(0, 1).Cdf(out[0]); // raises
                throw std::logic_error("no probability");
            }
            values.push_back(out[0]);
            probabilities.push_back(p);
            attempts.push_back(out[1]);
            sums[0] += p;
            sums[1] += out[1];
        }
        o.means = {sums[0] / kCount, sums[1] / kCount};
        // The two are sorted independently of each other, so equal places need no longer be read
        // as one draw. Attempts are left alone, which makes that column the check on draw order.
        std::sort(values.begin(), values.end());
        std::sort(probabilities.begin(), probabilities.end());
        o.values = values;
        o.probabilities = probabilities;
        o.attempts = attempts;
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

// The same run through the driver, in the same form as Sequential so that the two outcomes can be
// compared field by field.
Outcome Driven(const RejectionDraw& source, const tarnwick::estimation::DriverOptions& options)
{
    Outcome o;
    tarnwick::distrib::ScopedUniformStream scope(o.stream);
    // Sized beforehand, because the columns only refer to this storage and RunDraws refuses a
    // column shorter than the draw count.
    std::vector<double> values(kCount), probabilities(kCount), attempts(kCount);
    // The flags ask for sorting: values and probabilities of the first column are sorted, attempts
    // are not. The first column has probabilities, so its mean is theirs; the second has none, so
    // its mean is that of the values.
    const std::array<ValueColumn, 2> columns{ValueColumn{values, true, probabilities, true}, ValueColumn{attempts, false, {}, true}};
    try {
        o.means = tarnwick::estimation::RunDraws(source, std::span<const ValueColumn>(columns), kCount, options);
        o.values = values;
        o.probabilities = probabilities;
        o.attempts = attempts;
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

// Exact equality throughout, with no tolerance. The stream is compared as well: whatever the
// caller draws next has to continue as it would after the plain loop, also when the run ended in
// an error.
void ExpectSame(const Outcome& r, const Outcome& expected)
{
    EXPECT_EQ(r.error, expected.error);
    EXPECT_EQ(r.means, expected.means);
    EXPECT_TRUE(SameBits(r.values, expected.values));
    EXPECT_TRUE(SameBits(r.probabilities, expected.probabilities));
    EXPECT_TRUE(SameBits(r.attempts, expected.attempts)); // counts stay in draw order
    EXPECT_EQ(r.stream.Seed1, expected.stream.Seed1);
    EXPECT_EQ(r.stream.Seed2, expected.stream.Seed2);
    EXPECT_EQ(r.stream.Position, expected.stream.Position);
}

TEST(MonteCarloDriverTest, RejectionDrawWithSeveralValuesIsThePlainSequenceOnEveryThreadCount)
{
    // A failing draw after some 10000 draws (9 attempts: about one draw in 10^4), in a later
    // round of segments; none; and a score beyond the normal probability's range in every draw.
    const struct {
        const char* name;
        double scale;
        int failAttempts;
    } cases[] = {{"plain", 1.5, 1000}, {"a draw fails", 1.5, 9}, {"probability out of range", 1e6, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected = Sequential(RejectionDraw(c.scale, c.failAttempts));
        // Checks the cases themselves: only the plain one may run through. If the limit of 9
        // happened to fail no draw, the comparison would not exercise the failing path.
        EXPECT_EQ(expected.error.empty(), c.failAttempts == 1000 && c.scale < 10);
        for (const unsigned threads : {1u, 2u, 3u, 0u}) {
            SCOPED_TRACE(threads);
            ExpectSame(Driven(RejectionDraw(c.scale, c.failAttempts), {.Threads = threads}), expected);
        }
    }
}

// The runs build on each other: the first with key 101 leaves its variates for those that follow,
// and the last part pushes them out again. Their order cannot be changed freely.
TEST(MonteCarloDriverTest, SharedVariatesGiveTheSameRunsAndStayBounded)
{
    // Makes a new source for each run, so the count handed back is that of this run alone.
    const auto run = [](int key, double scale, int failAttempts, int* nexts) {
        const RejectionDraw source(scale, failAttempts, key);
        Outcome o = Driven(source, {.Threads = 2, .Reuse = tarnwick::estimation::VariateReuse::On});
        *nexts = source.Nexts();
        return o;
    };
    int nexts = 0;
    const Outcome plain = Sequential(RejectionDraw(1.5, 1000));
    ExpectSame(run(101, 1.5, 1000, &nexts), plain);
    // Only a lower bound, so a driver that draws more variates than it finally uses passes too.
    EXPECT_GE(nexts, static_cast<int>(kCount)); // drawn
    ExpectSame(run(101, 1.5, 1000, &nexts), plain);
    EXPECT_EQ(nexts, 0); // shared: nothing drawn

    // Other values from the same variates; a draw that fails is reported as the plain run reports it.
    ExpectSame(run(101, 0.5, 1000, &nexts), Sequential(RejectionDraw(0.5, 1000)));
    // Only Values ran again: a z of 0.4 that gave 0.6 at scale 1.5 gives 0.2 here.
    EXPECT_EQ(nexts, 0);
    ExpectSame(run(101, 1.5, 9, &nexts), Sequential(RejectionDraw(1.5, 9)));

    // Another stream state is not the same run.
    {
        tarnwick::distrib::UniformStream moved;
        // One uniform taken moves the state on. Key, count and source settings are those of the
        // first run, so the stream state is the only thing that can keep the variates from being
        // shared.
        tarnwick::distrib::UniformRandom(moved);
        tarnwick::distrib::ScopedUniformStream scope(moved);
        std::vector<double> values(kCount), probabilities(kCount), attempts(kCount);
        const std::array<ValueColumn, 2> columns{ValueColumn{values, true, probabilities, true}, ValueColumn{attempts, false, {}, true}};
        const RejectionDraw source(1.5, 1000, 101);
        // Called directly, because Driven would start from a fresh stream of its own.
        tarnwick::estimation::RunDraws(source, std::span<const ValueColumn>(columns), kCount,
                             {.Reuse = tarnwick::estimation::VariateReuse::On});
        EXPECT_GE(source.Nexts(), static_cast<int>(kCount));
    }

    // Only the most recent blocks are kept.
    for (int key = 1; key <= static_cast<int>(tarnwick::estimation::kSharedVariateBlocks); ++key) run(101 + key, 1.5, 1000, &nexts);
    // The loop has just used keys 102 upwards, one for each block that can be kept, so the block
    // of key 101 had to give way. The result is the same either way; only the drawing is repeated.
    ExpectSame(run(101, 1.5, 1000, &nexts), plain);
    EXPECT_GE(nexts, static_cast<int>(kCount)); // dropped, drawn again
}

TEST(MonteCarloDriverTest, SharedVariatesOfBothEstimatorsAreTheirOwnRunsBitForBit)
{
    // Runs from fresh streams at the fixed seeds, as a battery's rows make them: the second of
    // each sample size takes the first one's variates, whatever its other inputs; a control
    // sample that comes again has its population prepared, and shares it after that, whatever
    // the score (a failing one too).
    const tarnwick::estimation::AbnormalityInputs cases[] = {
        {20, 100, 15, 70}, {20, 50, 10, 52}, {20, 0, 0.001, 100} /* 1361 */, {7, 100, 15, 130}, {20, 100, 15, 70},
        {20, 100, 15, 130}, {20, 0, 0.001, 100}, {20, 0, 0.001, 0.002}, {20, -0.0, 15, 0}, {20, 0.0, 15, 0},
        {7, 100, 15, 100}, {20, 100, 15, 1e300} /* overflow */};
    // The order of the cases matters: the fifth repeats the first, and later rows find what
    // earlier ones left. Two rows differ only in the sign of a zero mean, which == cannot tell
    // apart but a comparison of bits can.
    for (const auto& in : cases) {
        SCOPED_TRACE(testing::Message() << in.SampleSize << " " << in.Mean << " " << in.Score);
        std::string errors[2];
        std::vector<double> draws[2], scores[2];
        Extended P[2] = {0, 0};
        tarnwick::distrib::UniformStream streams[2];
        // Index 0 runs without reuse and is the reference; index 1 runs the same inputs with
        // reuse, from an equally fresh stream.
        for (int shared = 0; shared < 2; ++shared) {
            // Filled with -1 so that a slot written by one run and left by the other shows as a
            // difference.
            draws[shared].assign(tarnwick::estimation::kDrawCount, -1);
            scores[shared].assign(tarnwick::estimation::kDrawCount, -1);
            tarnwick::distrib::ScopedUniformStream scope(streams[shared]);
            try {
                P[shared] = tarnwick::estimation::BayesianAbnormality(
                                in, draws[shared],
                                {.Threads = 1, .Scores = scores[shared],
                                 .Reuse = shared ? tarnwick::estimation::VariateReuse::On : tarnwick::estimation::VariateReuse::Off})
                                .P;
            } catch (const std::exception& e) {
                errors[shared] = e.what();
            }
        }
        EXPECT_EQ(errors[1], errors[0]);
        EXPECT_EQ(P[1], P[0]);
        // After an error the buffers are not compared; only the message, the P left at 0 and the
        // stream have to agree.
        if (errors[0].empty()) {
            EXPECT_TRUE(SameBits(draws[1], draws[0]));
            EXPECT_TRUE(SameBits(scores[1], scores[0]));
        }
        EXPECT_EQ(streams[1].Seed1, streams[0].Seed1);
        EXPECT_EQ(streams[1].Position, streams[0].Position);
    }
}

TEST(MonteCarloDriverTest, NormalProbabilitiesAreThoseOfTheProbabilityPhase)
{
    // The scores of a run, and scores outside the plain bounds (1/2, 0 and 1 by the rules) each
    // from a block of its own, at both precisions; a score whose probability raises (|u| above
    // about 65536) stops the count there.
    for (const auto precision : {tarnwick::estimation::Precision::Fast, tarnwick::estimation::Precision::Extended}) {
        std::vector<double> draws(tarnwick::estimation::kDrawCount), scores(tarnwick::estimation::kDrawCount);
        tarnwick::distrib::UniformStream stream;
        tarnwick::distrib::ScopedUniformStream scope(stream);
        // Left unsorted so that each probability stays at the index of its score; sorted draws
        // could not serve as the expected result for the scores.
        tarnwick::estimation::BayesianAbnormality({20, 100, 15, 70}, draws,
                                                  {.Threads = 2, .Scores = scores, .Precision = precision, .SortDraws = false});
        scores.insert(scores.end(), {1e-7, -1e-7, 0.0, -40, 40, 1e10, -1e10});
        std::vector<double> expected = draws, got(scores.size());
        for (const double u : std::span(scores).last(7)) {
            double p[8];
            // Eight copies of one score, so no neighbour can influence its result. The long call
            // below then meets the same scores among others and has to give the same bits.
            const double block[8] = {u, u, u, u, u, u, u, u};
            ASSERT_EQ(tarnwick::estimation::NormalProbabilities(block, p, precision), 8u);
            expected.push_back(p[0]);
        }
        EXPECT_EQ(tarnwick::estimation::NormalProbabilities(scores, got, precision), scores.size());
        EXPECT_TRUE(SameBits(got, expected));
        const double tooFar[] = {0.5, 1e5};
        // 0.5 is done and 1e5 lies beyond the range, so the count that comes back is 1: the number
        // of scores finished before the one that raises.
        EXPECT_EQ(tarnwick::estimation::NormalProbabilities(tooFar, std::span(got).first(2), precision), 1u);
    }
}

TEST(MonteCarloDriverTest, ColumnsThatDoNotFitAreRefused)
{
    // One short column is enough for both halves: b is too short for 10 draws, yet fits 9, so the
    // later calls with 9 get past the length check to the checks on selections.
    std::vector<double> a(10), b(9);
    const RejectionDraw source(1, 1000);
    // Returns the message of the refusal. Only invalid_argument is caught; any other exception
    // leaves the lambda and fails the test.
    const auto refused = [&](std::vector<ValueColumn> columns, std::size_t count) {
        try {
            tarnwick::estimation::RunDraws(source, std::span<const ValueColumn>(columns), count);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(refused({ValueColumn{a, false, {}, true}}, 10), "the draws yield 2 values, 1 columns were given");
    EXPECT_EQ(refused({ValueColumn{a, false, {}, true}, ValueColumn{b, false, {}, true}}, 10), "a column holds fewer than the 10 draws");
    EXPECT_EQ(refused({ValueColumn{a, false, b, true}, ValueColumn{a, false, {}, true}}, 10), "a column holds fewer than the 10 draws");
    EXPECT_EQ(refused({ValueColumn{a, true, a, true}, ValueColumn{a, false, {}, true}}, 10),
              "a column's values sorted in place of its probabilities");
    EXPECT_EQ(refused({ValueColumn{a, false, {}, true}, ValueColumn{a, false, {}, true}}, 0), "the draw count must be at least 1");
    // Positions count from 1, so 11 lies outside the 9 draws asked for.
    const std::int32_t outside[] = {1, 11}, inside[] = {1, 10};
    std::vector<double> room(2);
    // Builds a first column with a selection and a plain second one, so that the number of columns
    // is right and only the selection can be at fault.
    const auto selecting = [&](std::span<double> values, std::span<double> probabilities, std::span<const std::int32_t> at,
                               std::span<double> to) {
        ValueColumn c{values, false, probabilities, true};
        c.SelectPositions = at;
        c.Selected = to;
        return std::vector<ValueColumn>{c, ValueColumn{b, false, {}, true}};
    };
    EXPECT_EQ(refused(selecting(a, {}, outside, room), 9), "a selected position lies outside the 9 draws");
    EXPECT_EQ(refused(selecting(a, {}, inside, std::span<double>(room).first(1)), 9),
              "a column's selection has no room for its positions");
    EXPECT_EQ(refused(selecting(a, a, inside, room), 9), "a column's values selected where its probabilities replace them");
    std::vector<ValueColumn> noProbabilities = selecting(a, {}, {}, {});
    noProbabilities[0].SelectProbabilityPositions = inside;
    noProbabilities[0].SelectedProbabilities = room;
    EXPECT_EQ(refused(noProbabilities, 9), "a column's probabilities selected where it has none");
    // Every refusal above came before the first draw, so a refused call costs no random numbers.
    EXPECT_EQ(source.Nexts(), 0);
}

TEST(MonteCarloDriverTest, SelectedValuesAreThoseOfTheSortAndOnlyWantedMeansAreTaken)
{
    const Outcome expected = Sequential(RejectionDraw(1.5, 1000));
    // Out of order, with both ends and one position twice: a selection may not rely on ascending
    // or distinct positions. Position 1 is the smallest value and 30000 the largest.
    const std::int32_t positions[] = {kCount, 1, 750, 15000, 15000};
    std::vector<double> at, probabilitiesAt;
    for (const std::int32_t p : positions) {
        at.push_back(expected.values[static_cast<std::size_t>(p - 1)]);
        probabilitiesAt.push_back(expected.probabilities[static_cast<std::size_t>(p - 1)]);
    }
    for (const unsigned threads : {1u, 2u, 0u}) {
        SCOPED_TRACE(threads);
        tarnwick::distrib::UniformStream stream;
        const tarnwick::distrib::ScopedUniformStream scope(stream);
        std::vector<double> values(kCount), probabilities(kCount), attempts(kCount), selected(std::size(positions)),
            selectedProbabilities(std::size(positions));
        // The values are not to be sorted here, so the selection has to find the same numbers that
        // the full sort of the reference run put at those places.
        std::array<ValueColumn, 2> columns{ValueColumn{values, false, probabilities, true}, ValueColumn{attempts, false, {}, true}};
        columns[0].SelectPositions = positions;
        columns[0].Selected = selected;
        columns[0].SelectProbabilityPositions = positions; // before they are sorted
        columns[0].SelectedProbabilities = selectedProbabilities;
        // With its mean switched off the column reports exactly 0, while the first column's mean
        // must not change.
        columns[1].Mean = false;
        const auto means = tarnwick::estimation::RunDraws(RejectionDraw(1.5, 1000), std::span<const ValueColumn>(columns), kCount,
                                                          {.Threads = threads});
        EXPECT_EQ(means[0], expected.means[0]);
        EXPECT_EQ(means[1], 0.0L);
        EXPECT_TRUE(SameBits(selected, at));
        EXPECT_TRUE(SameBits(selectedProbabilities, probabilitiesAt));
        EXPECT_TRUE(SameBits(probabilities, expected.probabilities));
    }
}

// Threads that computed end, and their space outlives them: a battery's workers and a
// desktop's computing thread are such threads. (On Windows a thread-local object with a
// destructor was destroyed after its storage was freed, and this ended in a heap fault.)
TEST(MonteCarloDriverTest, ThreadsThatRanTheDriverEndCleanly)
{
    const Outcome plain = Sequential(RejectionDraw(1.5, 1000));
    const std::vector<std::int32_t> positions{1, 2500, 15000, 29999};
    std::vector<double> sorted = plain.values;
    std::vector<double> expectedAt;
    for (const std::int32_t p : positions) expectedAt.push_back(sorted[static_cast<std::size_t>(p - 1)]);
    // Later rounds start new threads after those of the round before have ended, so space left by
    // finished threads gets used again.
    for (int round = 0; round < 3; ++round) {
        Outcome outcomes[2];
        std::vector<double> at[2];
        std::vector<double> radix[2];
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 2; ++t) {
                // The index is captured by value because the loop goes on changing it while the
                // thread runs. Each thread writes only its own element of the arrays, so no lock
                // is needed.
                threads.emplace_back([&, t] {
                    outcomes[t] = Driven(RejectionDraw(1.5, 1000), {.Threads = 2});
                    at[t].resize(positions.size());
                    tarnwick::estimation::ValuesAtSortedPositions(outcomes[t].values, positions, at[t]);
                    radix[t] = plain.probabilities;
                    // Turns the ascending reference into a descending one, so the sort has every
                    // distinct value to move.
                    std::reverse(radix[t].begin(), radix[t].end());
                    tarnwick::estimation::RadixSortDoubles(radix[t]);
                });
            }
            // All results are read after the joins, when the threads and their thread-local
            // objects are gone.
            for (std::thread& thread : threads) thread.join();
        }
        for (int t = 0; t < 2; ++t) {
            ExpectSame(outcomes[t], plain);
            EXPECT_EQ(at[t], expectedAt);
            EXPECT_TRUE(SameBits(radix[t], plain.probabilities));
        }
    }
}

TEST(ScratchLeaseTest, LeasesAtOnceAreApartAndSpaceGivenBackIsLentAgain)
{
    // Local to this test, so no other code can have leased space of this type before.
    struct Space {
        std::vector<int> v;
    };
    const int* kept = nullptr;
    {
        const tarnwick::estimation::ScratchLease<Space> a; // given back last: lent first
        const tarnwick::estimation::ScratchLease<Space> b;
        // Two leases held together must not share one space, or each would overwrite the other's
        // work.
        EXPECT_NE(&*a, &*b);
        a->v.assign(1000, 7);
        // The address of the vector's buffer, not of the lease: finding it again shows that the
        // space outlived its lease with its memory intact.
        kept = a->v.data();
    }
    const tarnwick::estimation::ScratchLease<Space> again;
    EXPECT_EQ(again->v.data(), kept);
    // The contents come back as they were left, 1000 sevens. Whoever leases a space has to set it
    // up and cannot count on finding it empty.
    EXPECT_EQ(again->v, std::vector<int>(1000, 7));
}

} // namespace
