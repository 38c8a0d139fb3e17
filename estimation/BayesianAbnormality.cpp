#include "estimation/BayesianAbnormality.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <optional>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "distrib/ArgumentError.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"
#include "distrib/VectorNormalCdf.h"
#include "estimation/SortDoubles.h"
#include "estimation/WorkerPool.h"

// The variates come from one stream and must stay exactly those of the sequence taken in
// order, yet they run on every core. Every attempt of both generators consumes a fixed
// number of uniforms (two, or one for the chi-square with 2 degrees of freedom) and the
// normal generator keeps nothing between calls, so a parse of the stream begun at any even
// position soon meets a draw start of the true sequence and follows it from there on. The
// stream is cut into segments (the generator jumps ahead); each segment's parse runs past
// the next cut until it meets a draw start of the next segment's parse, and the segments'
// draws are stitched in order from the true start. Where a parse never meets the true
// sequence within its segment, the stitch draws on its own from the true position.

namespace estimation {

namespace {

// Sequential draws before the first round of segments: their uniforms per draw size the round.
constexpr std::int32_t kPilotDraws = 512;
// Fewer remaining draws than this are drawn in sequence.
constexpr std::int32_t kMinParallelDraws = 2048;
// Segments per thread in a round at most (the work is shared out as the segments finish).
constexpr unsigned kSegmentsPerThread = 16;
// A parse begun at a cut meets the true sequence after about 5.4 sqrt(n) uniforms on average
// (measured: 24 for n = 20, 170 for 1000, 5400 for 10^6), and two parses run over that
// stretch; a segment is made at least this many times longer than the stretch.
constexpr double kSegmentPerMeeting = 50;
// Share of the expected uniforms a round plans for: the rest goes to the next round.
constexpr double kFirstRoundShare = 0.96;
constexpr double kLaterRoundShare = 0.995;
// Most threads one computation uses.
constexpr unsigned kMaxThreads = 64;
// Draws of the probability phase handed out at a time.
constexpr std::size_t kCdfChunk = 8192;

// How far a parse looks for the next segment's (detail::SetMeetingLimit).
std::atomic<std::uint64_t> gMeetingLimit{1u << 16};
std::atomic<bool> gMeetingLimitExact{false};

// One draw of a parse: where its first uniform stands and the standardised score u.
struct DrawRecord {
    std::uint64_t start;
    double u;
};

// An error of the draw sequence: the draw, where the stream then stands, and the error.
struct DrawFailure {
    std::size_t draw = 0; // index in its records, then in the whole sequence
    std::uint64_t streamAt = 0;
    std::exception_ptr error;
};

// The variates and the standardised score of one draw, from any stream.
class DrawSource {
public:
    DrawSource(const distrib::tChi_square_distribution& chi, const distrib::tNormal_distribution& normal,
               std::int32_t n, double m, double s, double x)
        : chi_(chi), normal_(normal), n_(n), m_(m), x_(x), sumOfSquares_(static_cast<long double>(s) * s * (n - 1))
    {
    }

    struct Variates {
        double c, z;
    };

    // The chi-square variate, then the normal variate, from `stream`.
    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        const double c = static_cast<double>(chi_.RandomValue());
        const double z = static_cast<double>(normal_.RandomValue());
        return {c, z};
    }

    // u = (x - mu) / sqrt v with v = s^2 (n - 1) / c and mu = m + z sqrt(v / n), each a double.
    double Score(Variates d) const
    {
        const double v = static_cast<double>(sumOfSquares_ / d.c);
        const double mu = static_cast<double>(m_ + d.z * std::sqrt(static_cast<long double>(v) / n_));
        const double u = static_cast<double>((x_ - static_cast<long double>(mu)) / std::sqrt(static_cast<long double>(v)));
        if (!std::isfinite(u))
            distrib::RaiseMathError(std::isnan(u) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
        return u;
    }

private:
    distrib::tChi_square_distribution chi_; // own copies: a parse may run on any thread
    distrib::tNormal_distribution normal_;
    std::int32_t n_;
    double m_, x_;
    long double sumOfSquares_; // s * s * (n - 1)
};

// Draws of one parse of the stream. `parsedTo` is where the draw after the last record
// starts; `met` tells that it is also a draw start of the next segment's parse.
struct Parse {
    std::vector<DrawRecord> records;
    std::uint64_t parsedTo = 0;
    bool met = false;
    bool broken = false; // a variate raised: nothing is known past parsedTo
    std::vector<DrawFailure> failures; // draws whose score raised, by record index
    std::exception_ptr breakError;
    std::uint64_t breakStreamAt = 0;
};

// Appends the draw starting at `stream`'s position to `parse`; false when a variate raised.
bool ParseDraw(DrawSource& source, distrib::UniformStream& stream, Parse& parse)
{
    const std::uint64_t start = stream.Position;
    DrawSource::Variates d{};
    try {
        d = source.Next(stream);
    } catch (...) {
        parse.broken = true;
        parse.breakError = std::current_exception();
        parse.breakStreamAt = stream.Position;
        parse.parsedTo = start;
        return false;
    }
    double u = 0;
    try {
        u = source.Score(d);
    } catch (...) {
        parse.failures.push_back({parse.records.size(), stream.Position, std::current_exception()});
    }
    parse.records.push_back({start, u});
    parse.parsedTo = stream.Position;
    return true;
}

struct Segment {
    std::uint64_t cut = 0;     // where its parse starts
    std::uint64_t nextCut = 0; // where the next segment's parse starts, or the round's end
    bool last = false;
    Parse* parse = nullptr;    // kept in the computation's store: stitched records point into it
};

// Parses `g` from its cut past its next cut: the last segment of a round to the first draw
// start at or beyond the round's end, any other until its parse meets the next segment's.
void RunSegment(Segment& g, const distrib::UniformStream& origin, DrawSource source, std::size_t expectedDraws)
{
    Parse& parse = *g.parse;
    parse.records.reserve(expectedDraws + expectedDraws / 8 + 64);
    distrib::UniformStream own = origin;
    distrib::JumpAhead(own, g.cut);
    parse.parsedTo = g.cut;
    while (own.Position < g.nextCut)
        if (!ParseDraw(source, own, parse)) return;
    if (g.last) {
        parse.met = true;
        return;
    }
    distrib::UniformStream next = origin;
    distrib::JumpAhead(next, g.nextCut);
    const std::uint64_t limit = gMeetingLimit.load(std::memory_order_relaxed);
    const std::uint64_t giveUpAt =
        g.nextCut + (gMeetingLimitExact.load(std::memory_order_relaxed) ? limit : std::max(limit, g.nextCut - g.cut));
    while (own.Position != next.Position) {
        if (own.Position > giveUpAt) return; // the stitch draws on its own from here
        if (own.Position < next.Position) {
            if (!ParseDraw(source, own, parse)) return;
        } else {
            try {
                source.Next(next);
            } catch (...) {
                return; // the next parse broke before meeting this one: the stitch draws on its own
            }
        }
    }
    parse.met = true;
}

// A run of consecutive draws of the sequence, taken from one parse.
struct Piece {
    std::size_t firstDraw;
    const Parse* parse;
    std::size_t firstRecord;
    std::size_t count;
    std::uint64_t endAfter; // where the draw after the piece starts
};

// The draw sequence as it is stitched: scores in draw order and the pieces they came from.
class Stitch {
public:
    Stitch(std::span<double> values, std::size_t wanted) : values_(values), wanted_(wanted) {}

    std::size_t Count() const { return count_; }
    std::uint64_t Position() const { return position_; }
    bool Done() const { return count_ == wanted_ || failure_.error; }
    const DrawFailure& Failure() const { return failure_; }

    // Takes the records of `parse` from index `first` on, while draws are wanted; stops at a
    // record whose score raised, or at a break of the parse.
    void Take(const Parse& parse, std::size_t first)
    {
        const std::size_t firstDraw = count_;
        auto failure = std::lower_bound(parse.failures.begin(), parse.failures.end(), first,
                                        [](const DrawFailure& f, std::size_t r) { return f.draw < r; });
        std::size_t r = first;
        for (; r < parse.records.size() && count_ < wanted_; ++r) {
            if (failure != parse.failures.end() && failure->draw == r) {
                failure_ = {count_, failure->streamAt, failure->error};
                break;
            }
            values_[count_++] = parse.records[r].u;
        }
        position_ = r < parse.records.size() ? parse.records[r].start : parse.parsedTo;
        if (count_ > firstDraw) pieces_.push_back({firstDraw, &parse, first, count_ - firstDraw, position_});
        if (!failure_.error && count_ < wanted_ && r == parse.records.size() && parse.broken)
            failure_ = {count_, parse.breakStreamAt, parse.breakError};
    }

    // Index of the record of `parse` that starts where the sequence stands, or none.
    std::optional<std::size_t> Find(const Parse& parse) const
    {
        const auto it = std::lower_bound(parse.records.begin(), parse.records.end(), position_,
                                         [](const DrawRecord& d, std::uint64_t p) { return d.start < p; });
        if (it == parse.records.end() || it->start != position_) return std::nullopt;
        return static_cast<std::size_t>(it - parse.records.begin());
    }

    // Where the stream stands after draw k of the sequence.
    std::uint64_t EndOfDraw(std::size_t k) const
    {
        const Piece& piece = PieceOf(k);
        const std::size_t offset = k - piece.firstDraw;
        if (offset + 1 == piece.count) return piece.endAfter;
        return piece.parse->records[piece.firstRecord + offset + 1].start;
    }

    // The standardised score of draw k.
    double ScoreOfDraw(std::size_t k) const
    {
        const Piece& piece = PieceOf(k);
        return piece.parse->records[piece.firstRecord + (k - piece.firstDraw)].u;
    }

private:
    const Piece& PieceOf(std::size_t k) const
    {
        return *(std::upper_bound(pieces_.begin(), pieces_.end(), k,
                                  [](std::size_t d, const Piece& p) { return d < p.firstDraw; }) - 1);
    }

    std::span<double> values_;
    std::size_t wanted_;
    std::size_t count_ = 0;
    std::uint64_t position_ = 0;
    std::vector<Piece> pieces_;
    DrawFailure failure_;
};

// Draws `count` draws in sequence from where `stitch` stands, into a parse of its own kept in
// `store`, and stitches them on.
void DrawInSequence(Stitch& stitch, std::deque<Parse>& store, const distrib::UniformStream& origin,
                    DrawSource& source, std::size_t count)
{
    Parse& parse = store.emplace_back();
    distrib::UniformStream stream = origin;
    distrib::JumpAhead(stream, stitch.Position());
    parse.parsedTo = stream.Position;
    parse.records.reserve(count);
    while (parse.records.size() < count)
        if (!ParseDraw(source, stream, parse)) break;
    stitch.Take(parse, 0);
}

// Stitches the segments of one round onto the sequence.
void StitchRound(Stitch& stitch, const std::vector<Segment>& segments, std::deque<Parse>& store,
                 const distrib::UniformStream& origin, DrawSource& source)
{
    std::size_t j = 0;
    while (!stitch.Done() && j < segments.size()) {
        const Parse& parse = *segments[j].parse;
        const std::uint64_t at = stitch.Position();
        if (at > parse.parsedTo || (at == parse.parsedTo && parse.met)) {
            ++j; // the sequence goes on in the next segment's parse
            continue;
        }
        if (at < parse.parsedTo) {
            if (const auto first = stitch.Find(parse)) {
                stitch.Take(parse, *first);
                continue;
            }
        }
        // This parse has not met the sequence yet, or stopped short of the next: one draw on our own.
        DrawInSequence(stitch, store, origin, source, 1);
    }
}

std::size_t Chunks(std::size_t count) { return (count + kCdfChunk - 1) / kCdfChunk; }

// Sorts `v` on two threads: each half by the radix sort, then the smaller half of the output
// merged from the front and the larger from the back at once. Equal values must be equal bit
// for bit (no NaN, no -0 beside +0), as the probabilities are: the result is then the one
// sorted array.
void SortOnTwoThreads(WorkerPool& pool, std::span<double> v)
{
    const std::size_t n = v.size(), h = n / 2;
    pool.Run(2, [&](std::size_t i) { RadixSortDoubles(i == 0 ? v.first(h) : v.subspan(h)); });
    thread_local std::vector<double> runs;
    runs.assign(v.begin(), v.end());
    const double* const a = runs.data();     // h values
    const double* const b = runs.data() + h; // n - h values
    pool.Run(2, [&](std::size_t i) {
        if (i == 0) {
            std::size_t ia = 0, ib = 0;
            for (std::size_t k = 0; k < h; ++k) v[k] = ib == n - h || (ia < h && a[ia] <= b[ib]) ? a[ia++] : b[ib++];
        } else {
            std::size_t ia = h, ib = n - h;
            for (std::size_t k = n; k-- > h;) v[k] = ib == 0 || (ia > 0 && a[ia - 1] > b[ib - 1]) ? a[--ia] : b[--ib];
        }
    });
}

} // namespace

void detail::SetMeetingLimit(std::uint64_t uniforms, bool exactly)
{
    gMeetingLimit.store(uniforms);
    gMeetingLimitExact.store(exactly);
}

void BayesianAbnormality(std::int32_t n, std::int32_t N, long double& P, double m, double s, double x,
                         std::span<double> draws, unsigned threads, std::span<double> scores, Precision precision)
{
    if (N < 1) throw std::invalid_argument("the draw count must be at least 1, not " + std::to_string(N));
    const auto count = static_cast<std::size_t>(N);
    if (draws.size() < count)
        throw std::invalid_argument("the draw buffer holds " + std::to_string(draws.size()) + " values, " +
                                    std::to_string(count) + " are needed");
    if (!scores.empty() && scores.size() < count)
        throw std::invalid_argument("the score buffer holds " + std::to_string(scores.size()) + " values, " +
                                    std::to_string(count) + " are needed");

    const distrib::tChi_square_distribution chi(n - 1);
    const distrib::tNormal_distribution normal(0, 1);
    DrawSource source(chi, normal, n, m, s, x);
    distrib::UniformStream& callerStream = distrib::CurrentUniformStream();
    distrib::UniformStream origin = callerStream;
    origin.Position = 0;
    double* const values = draws.data();

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    WorkerPool pool(N >= kMinParallelDraws ? std::min(threads, kMaxThreads) : 1);

    // The draws' scores, in order.
    std::deque<Parse> store;
    Stitch stitch(draws.first(count), count);
    if (pool.Threads() == 1) {
        DrawInSequence(stitch, store, origin, source, count);
    } else {
        DrawInSequence(stitch, store, origin, source, static_cast<std::size_t>(kPilotDraws));
        for (int round = 0; !stitch.Done(); ++round) {
            const std::size_t remaining = count - stitch.Count();
            if (remaining < static_cast<std::size_t>(kMinParallelDraws)) {
                DrawInSequence(stitch, store, origin, source, remaining);
                break;
            }
            const double perDraw = static_cast<double>(stitch.Position()) / static_cast<double>(stitch.Count());
            const double share = round == 0 ? kFirstRoundShare : kLaterRoundShare;
            const auto span = static_cast<std::uint64_t>(static_cast<double>(remaining) * perDraw * share);
            const double meeting = 2 * 5.4 * std::sqrt(static_cast<double>(n));
            const auto bySize = static_cast<std::size_t>(static_cast<double>(span) / (kSegmentPerMeeting * meeting));
            const std::size_t segmentCount =
                std::clamp<std::size_t>(bySize, pool.Threads(), pool.Threads() * kSegmentsPerThread);
            std::vector<Segment> segments(segmentCount);
            const std::uint64_t from = stitch.Position();
            for (std::size_t j = 0; j < segmentCount; ++j) {
                // Even cuts: with two uniforms an attempt, an odd one would never meet the sequence.
                segments[j].cut = j == 0 ? from : (from + span * j / segmentCount) & ~std::uint64_t{1};
                segments[j].last = j + 1 == segmentCount;
                segments[j].parse = &store.emplace_back();
            }
            for (std::size_t j = 0; j < segmentCount; ++j)
                segments[j].nextCut = segments[j].last ? from + span : segments[j + 1].cut;
            const auto expected = static_cast<std::size_t>(static_cast<double>(span) / perDraw / segmentCount);
            pool.Run(segmentCount, [&](std::size_t j) { RunSegment(segments[j], origin, source, expected); });
            StitchRound(stitch, segments, store, origin, source);
        }
    }

    // The probabilities, in place of the scores, in chunks on every thread; each chunk stops
    // at its first draw that raises.
    const std::size_t scored = stitch.Count();
    const bool keepScores = !scores.empty();
    const std::size_t chunks = Chunks(scored);
    std::vector<std::size_t> chunkFailure(chunks, scored);
    std::vector<std::exception_ptr> chunkError(chunks);
    pool.Run(chunks, [&](std::size_t c) {
        const std::size_t a = c * kCdfChunk;
        const std::size_t b = std::min(scored, a + kCdfChunk);
        if (keepScores) std::copy(values + a, values + b, scores.data() + a);
        if (precision == Precision::Fast) {
            const std::span<double> block(values + a, b - a);
            const std::size_t stop = distrib::StandardNormalCdfDouble(block, block);
            if (stop < block.size()) chunkFailure[c] = a + stop;
            return;
        }
        for (std::size_t k = a; k < b; ++k) {
            try {
                values[k] = static_cast<double>(normal.Cdf(values[k]));
            } catch (...) {
                chunkFailure[c] = k;
                chunkError[c] = std::current_exception();
                return;
            }
        }
    });

    // The first draw of the sequence that raises decides: the stream then stands after it.
    const distrib::UniformStream start = callerStream;
    const auto leaveStreamAt = [&](std::uint64_t position) {
        callerStream = start;
        distrib::JumpAhead(callerStream, position);
    };
    for (std::size_t c = 0; c < chunks; ++c) {
        if (chunkFailure[c] == scored) continue;
        const std::size_t k = chunkFailure[c];
        leaveStreamAt(stitch.EndOfDraw(k));
        if (chunkError[c]) std::rethrow_exception(chunkError[c]);
        normal.Cdf(stitch.ScoreOfDraw(k)); // the normal's own error
        // The vector rules and the Cdf disagree: no probability is made up for this draw.
        distrib::RaiseArgumentErrorIf(true, distrib::kArgumentTooLarge);
    }
    if (const DrawFailure& failure = stitch.Failure(); failure.error) {
        leaveStreamAt(failure.streamAt);
        std::rethrow_exception(failure.error);
    }

    long double sum = 0;
    for (std::size_t k = 0; k < count; ++k) sum += values[k];
    P = sum / N;
    leaveStreamAt(stitch.Position());
    if (pool.Threads() >= 2) SortOnTwoThreads(pool, draws.first(count));
    else RadixSortDoubles(draws.first(count));
}

double LimitAt(std::span<const double> sortedDraws, std::int32_t position)
{
    return sortedDraws[static_cast<std::size_t>(position - 1)] * 100;
}

AbnormalityEstimate ReadEstimate(long double P, std::span<const double> sortedDraws)
{
    AbnormalityEstimate e;
    e.P = P;
    e.TwoSidedLower = LimitAt(sortedDraws, kTwoSidedLowerPosition);
    e.TwoSidedUpper = LimitAt(sortedDraws, kTwoSidedUpperPosition);
    e.OneSidedLower = LimitAt(sortedDraws, kOneSidedLowerPosition);
    e.OneSidedUpper = LimitAt(sortedDraws, kOneSidedUpperPosition);
    return e;
}

AbnormalityEstimate EstimateAbnormality(std::int32_t n, double m, double s, double x, unsigned threads,
                                        Precision precision)
{
    std::vector<double> draws(kDrawCount);
    long double P = 0;
    BayesianAbnormality(n, kDrawCount, P, m, s, x, draws, threads, {}, precision);
    return ReadEstimate(P, draws);
}

} // namespace estimation
