#pragma once
// Draws of one uniform stream in their sequential order, made on every thread of a pool.
// The variates must stay exactly those of the sequence taken in order. A draw source's
// generators keep nothing between draws but the stream, so a parse of the stream begun at any
// even position soon meets a draw start of the true sequence (every attempt of the library's
// gamma and normal generators takes two uniforms, or one for the chi-square on 2 df) and
// follows it from there on. The stream is cut into segments (the generator jumps ahead); each
// segment's parse runs past the next cut until it meets a draw start of the next segment's
// parse, and the segments' draws are stitched in order from the true start. Where a parse
// never meets the true sequence within its segment, the stitch draws on its own from the true
// position, so a source whose draws never fall in step (a rejection step, say) costs time,
// never exactness.
//
// Here a source needs only `Variates Next(distrib::UniformStream&)`: the draw's variates, in
// order, from that stream. A variate that raises breaks the sequence there.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "distrib/UniformRandom.h"
#include "estimation/WorkerPool.h"

namespace tarnwick::estimation::stitched {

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
// The draws of a phase after the parses (values, probabilities, preparing populations) are
// handed out in chunks: about kChunksPerThread a thread, so that the threads finish together,
// of at least kMinChunk draws, a multiple of 64 (whole cache lines of doubles).
constexpr std::size_t kChunksPerThread = 4;
constexpr std::size_t kMinChunk = 1024;

struct Chunking {
    std::size_t count = 0;  // draws
    std::size_t length = 1; // draws of a chunk
    std::size_t Chunks() const { return (count + length - 1) / length; }
    std::size_t Begin(std::size_t c) const { return c * length; }
    std::size_t End(std::size_t c) const { return std::min(count, (c + 1) * length); }
};

inline Chunking ChunksFor(std::size_t count, unsigned threads)
{
    const std::size_t wanted = static_cast<std::size_t>(std::max(threads, 1u)) * kChunksPerThread;
    const std::size_t length = ((count + wanted - 1) / wanted + 63) / 64 * 64;
    return {count, std::max(length, kMinChunk)};
}

// How far a parse looks for the next segment's (detail::SetMeetingLimit).
inline std::atomic<std::uint64_t> gMeetingLimit{1u << 16};
inline std::atomic<bool> gMeetingLimitExact{false};

// One draw of a parse: where its first uniform stands and its variates.
template <class Variates>
struct DrawRecord {
    std::uint64_t start;
    Variates v;
};

// A break of the draw sequence: the draw it happened in, where the stream then stands, the error.
struct DrawFailure {
    std::size_t draw = 0;
    std::uint64_t streamAt = 0;
    std::exception_ptr error;
};


// Draws of one parse of the stream. `parsedTo` is where the draw after the last record
// starts; `met` tells that it is also a draw start of the next segment's parse. A cache line
// of its own: the parses of a round lie side by side and are made on different threads.
template <class Variates>
struct alignas(64) Parse {
    std::vector<DrawRecord<Variates>> records;
    std::uint64_t parsedTo = 0;
    bool met = false;
    bool broken = false; // a variate raised: nothing is known past parsedTo
    std::exception_ptr breakError;
    std::uint64_t breakStreamAt = 0;
};

// Appends the draw starting at `stream`'s position to `parse`; false when a variate raised.
template <class Source>
bool ParseDraw(Source& source, distrib::UniformStream& stream, Parse<typename Source::Variates>& parse)
{
    const std::uint64_t start = stream.Position;
    typename Source::Variates d{};
    try {
        d = source.Next(stream);
    } catch (...) {
        parse.broken = true;
        parse.breakError = std::current_exception();
        parse.breakStreamAt = stream.Position;
        parse.parsedTo = start;
        return false;
    }
    parse.records.push_back({start, d});
    parse.parsedTo = stream.Position;
    return true;
}

// The parses of one computation. Parses live until Reset (stitched records point into them);
// a store kept across computations hands its parses out again with their space.
template <class Variates>
class ParseStore {
public:
    Parse<Variates>& Add()
    {
        if (used_ == parses_.size()) {
            parses_.emplace_back();
        } else {
            Parse<Variates>& parse = parses_[used_];
            parse.records.clear();
            parse.parsedTo = parse.breakStreamAt = 0;
            parse.met = parse.broken = false;
            parse.breakError = nullptr;
        }
        return parses_[used_++];
    }
    void Reset() { used_ = 0; }

private:
    std::deque<Parse<Variates>> parses_; // a deque: adding one leaves the others where they are
    std::size_t used_ = 0;
};

template <class Variates>
struct Segment {
    std::uint64_t cut = 0;     // where its parse starts
    std::uint64_t nextCut = 0; // where the next segment's parse starts, or the round's end
    bool last = false;
    Parse<Variates>* parse = nullptr;    // kept in the computation's store: stitched records point into it
};

// Parses `g` from its cut past its next cut: the last segment of a round to the first draw
// start at or beyond the round's end, any other until its parse meets the next segment's.
template <class Source>
void RunSegment(Segment<typename Source::Variates>& g, const distrib::UniformStream& origin, Source source,
                std::size_t expectedDraws)
{
    // Parsed into the thread's own copy (its record count and end move every draw), given
    // back with the space when the segment is done.
    using Variates = typename Source::Variates;
    Parse<Variates> parse;
    parse.records.swap(g.parse->records);
    struct GiveBack {
        Parse<Variates>& from;
        Parse<Variates>& to;
        ~GiveBack() { to = std::move(from); }
    } giveBack{parse, *g.parse};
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
template <class Variates>
struct Piece {
    std::size_t firstDraw;
    const Parse<Variates>* parse;
    std::size_t firstRecord;
    std::size_t count;
    std::uint64_t endAfter; // where the draw after the piece starts
};

// The draw sequence as it is stitched: variates in draw order and the pieces they came from.
template <class Variates>
class Stitch {
public:
    Stitch(std::span<Variates> values, std::size_t wanted) : values_(values), wanted_(wanted) {}

    std::size_t Count() const { return count_; }
    std::uint64_t Position() const { return position_; }
    bool Done() const { return count_ == wanted_ || failure_.error; }
    const DrawFailure& Failure() const { return failure_; }

    // Takes the records of `parse` from index `first` on, while draws are wanted; notes a break
    // of the parse when its records run out first. The variates are copied by Fill.
    void Take(const Parse<Variates>& parse, std::size_t first)
    {
        const std::size_t firstDraw = count_;
        const std::size_t r = std::min(parse.records.size(), first + (wanted_ - count_));
        count_ += r - first;
        position_ = r < parse.records.size() ? parse.records[r].start : parse.parsedTo;
        if (count_ > firstDraw) pieces_.push_back({firstDraw, &parse, first, count_ - firstDraw, position_});
        if (count_ < wanted_ && r == parse.records.size() && parse.broken)
            failure_ = {count_, parse.breakStreamAt, parse.breakError};
    }

    // Copies the variates of the draws taken into the sequence, in chunks on every thread of
    // `pool`: the records lie in the caches of the threads that parsed them, and one thread
    // fetching them all would take as long as a tenth of the parses.
    void Fill(WorkerPool& pool) const
    {
        const Chunking chunking = ChunksFor(count_, pool.Threads());
        pool.Run(chunking.Chunks(), [&](std::size_t c) {
            const std::size_t a = chunking.Begin(c), b = chunking.End(c);
            auto piece = PieceOf(a);
            for (std::size_t k = a; k < b; ++piece) {
                const std::size_t end = std::min(b, piece->firstDraw + piece->count);
                const DrawRecord<Variates>* record = piece->parse->records.data() + piece->firstRecord + (k - piece->firstDraw);
                for (; k < end; ++k) values_[k] = (record++)->v;
            }
        });
    }

    // Index of the record of `parse` that starts where the sequence stands, or none.
    std::optional<std::size_t> Find(const Parse<Variates>& parse) const
    {
        const auto it = std::lower_bound(parse.records.begin(), parse.records.end(), position_,
                                         [](const DrawRecord<Variates>& d, std::uint64_t p) { return d.start < p; });
        if (it == parse.records.end() || it->start != position_) return std::nullopt;
        return static_cast<std::size_t>(it - parse.records.begin());
    }

    // Where the stream stands after draw k of the sequence.
    std::uint64_t EndOfDraw(std::size_t k) const
    {
        const Piece<Variates>& piece = *PieceOf(k);
        const std::size_t offset = k - piece.firstDraw;
        if (offset + 1 == piece.count) return piece.endAfter;
        return piece.parse->records[piece.firstRecord + offset + 1].start;
    }

private:
    // The piece that holds draw k.
    typename std::vector<Piece<Variates>>::const_iterator PieceOf(std::size_t k) const
    {
        return std::upper_bound(pieces_.begin(), pieces_.end(), k,
                                [](std::size_t d, const Piece<Variates>& p) { return d < p.firstDraw; }) - 1;
    }

    std::span<Variates> values_;
    std::size_t wanted_;
    std::size_t count_ = 0;
    std::uint64_t position_ = 0;
    std::vector<Piece<Variates>> pieces_;
    DrawFailure failure_;
};

// Draws `count` draws in sequence from where `stitch` stands, into a parse of its own kept in
// `store`, and stitches them on.
template <class Source, class Variates = typename Source::Variates>
void DrawInSequence(Stitch<Variates>& stitch, ParseStore<Variates>& store, const distrib::UniformStream& origin,
                    Source& source, std::size_t count)
{
    Parse<Variates>& parse = store.Add();
    distrib::UniformStream stream = origin;
    distrib::JumpAhead(stream, stitch.Position());
    parse.parsedTo = stream.Position;
    parse.records.reserve(count);
    while (parse.records.size() < count)
        if (!ParseDraw(source, stream, parse)) break;
    stitch.Take(parse, 0);
}

// Stitches the segments of one round onto the sequence.
template <class Source, class Variates = typename Source::Variates>
void StitchRound(Stitch<Variates>& stitch, const std::vector<Segment<Variates>>& segments,
                 ParseStore<Variates>& store, const distrib::UniformStream& origin, Source& source)
{
    std::size_t j = 0;
    while (!stitch.Done() && j < segments.size()) {
        const Parse<Variates>& parse = *segments[j].parse;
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

// Fills `stitch` with `count` draws of `source` from the stream `origin` (at position 0),
// from where it stands, on the threads of `pool`; the parses live in `store`. `meeting` is
// about how many uniforms two parses run before one meets the other.
template <class Source, class Variates = typename Source::Variates>
void DrawAll(Stitch<Variates>& stitch, ParseStore<Variates>& store, const distrib::UniformStream& origin,
             Source& source, WorkerPool& pool, std::size_t count, double meeting)
{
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
            const auto bySize = static_cast<std::size_t>(static_cast<double>(span) / (kSegmentPerMeeting * meeting));
            const std::size_t segmentCount =
                std::clamp<std::size_t>(bySize, pool.Threads(), pool.Threads() * kSegmentsPerThread);
            std::vector<Segment<Variates>> segments(segmentCount);
            const std::uint64_t from = stitch.Position();
            for (std::size_t j = 0; j < segmentCount; ++j) {
                // Even cuts: with two uniforms an attempt, an odd one would never meet the sequence.
                segments[j].cut = j == 0 ? from : (from + span * j / segmentCount) & ~std::uint64_t{1};
                segments[j].last = j + 1 == segmentCount;
                segments[j].parse = &store.Add();
            }
            for (std::size_t j = 0; j < segmentCount; ++j)
                segments[j].nextCut = segments[j].last ? from + span : segments[j + 1].cut;
            const auto expected = static_cast<std::size_t>(static_cast<double>(span) / perDraw / segmentCount);
            pool.Run(segmentCount, [&](std::size_t j) { RunSegment(segments[j], origin, source, expected); });
            StitchRound(stitch, segments, store, origin, source);
        }
    }
    stitch.Fill(pool);
}

} // namespace tarnwick::estimation::stitched
