#pragma once
// The Monte Carlo driver of every Bayesian method. A method supplies how one draw is made (its
// draw source); the driver owns the rest: the threads, the one uniform stream cut into
// stitched segments, the phase that turns each draw's variates into its values and their
// normal probabilities, the sums, the sorts, which error wins and where the caller's stream is
// left. Whatever the thread count, every figure is the plain sequential one to the last bit.
//
// A draw source is a copyable type (each segment's parse runs on its own copy) with:
//   using Variates = ...;
//       What one draw takes from the stream; trivially copyable. Kept apart from the values so
//       that a draw's arithmetic runs in the parallel phase, and so that the variates of a
//       stream can be kept and shared (VariateReuse).
//   static constexpr std::size_t kValues;
//       Values a draw yields: a standardised score whose probability is wanted, or several
//       counts of a battery draw.
//   Variates Next(distrib::UniformStream& stream);
//       One draw's variates from `stream`, in the method's order. It may take any number of
//       uniforms (a rejection step simply retries inside), but keeps nothing between draws
//       besides the stream: parses begun at different places must give the same draws once
//       they stand at the same position. An exception breaks the sequence at this draw.
//   void Values(const Variates& v, std::span<double, kValues> out) const;
//       The draw's values. An exception fails this draw (not the ones before it).
//   double MeetingLength() const;
//       About how many uniforms two parses begun apart run before they fall in step; it only
//       sizes the segments (a wrong guess costs time, not exactness).
//   auto VariateKey() const;                                               (optional)
//       Equality-comparable; sources with equal keys take equal variates from equal streams
//       (the single-task draw: its sample size). Without it, variates are never shared.
//   using Population = ...;  Population Prepare(const Variates& v) const;
//   void Values(const Population& p, std::span<double, kValues> out) const;
//   auto PopulationKey() const;                                            (optional, with VariateKey)
//       The part of a draw's arithmetic that depends on its variates and on inputs other runs
//       share (the single-task draw: the drawn population's mean and SD, from the control
//       sample), apart from the rest: Values(Prepare(v)) must be Values(v) to the last bit.
//       Prepare does not throw. Sources with equal population keys prepare equal populations
//       from equal variates; shared variates are then shared prepared.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "distrib/ArgumentError.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"
#include "distrib/VectorNormalCdf.h"
#include "estimation/ScratchSpace.h"
#include "estimation/StitchedDraws.h"
#include "estimation/WorkerPool.h"
#include "common/Extended.h"

namespace tarnwick::estimation {

// Arithmetic of each draw's normal probability: Fast, 0.5 erfc(-u / sqrt 2) in double
// precision by vector instructions (a printed figure can differ from Extended only where a
// value lies within about 1e-12 of a rounding boundary); Extended, the distributions
// library's Cdf in extended precision, bit for bit. The variates are the same in both.
enum class Precision { Fast, Extended };

// Where a normal probability that raises stands in the method's sequential definition:
// InItsDraw, as the last step of its draw (the draws after it are never made and the stream
// stands after it); AfterAllDraws, after every draw was made (a draw that raises anywhere
// decides first, and the stream stands after the last draw).
enum class ProbabilityStep { InItsDraw, AfterAllDraws };

// On: the variates of a run from a stream at a state seen lately (the same seeds, draw count
// and variate key) are taken from memory instead of the generator, and a run's variates are
// kept for the next. For callers that start every run from the same seeds (a battery's rows),
// where it makes a row with a repeated sample size cost only its values, probabilities and
// sorts. Memory: kSharedVariateBlocks blocks per draw source, the least recently used dropped.
enum class VariateReuse { Off, On };
inline constexpr std::size_t kSharedVariateBlocks = 8;
// Prepared populations kept per draw source (each a few MB), the least recently used dropped.
inline constexpr std::size_t kSharedPopulationBlocks = 4;

// Where value j of every draw goes and what the driver makes of it.
struct ValueColumn {
    std::span<double> Values;        // the values in draw order (sorted when SortValues)
    bool SortValues = false;
    std::span<double> Probabilities; // when not empty: the standard normal probability of each
                                     // value, sorted ascending; may be Values itself (in place)
    bool SortProbabilities = true;   // false: left in draw order (for a caller that selects a few)
    bool Mean = true;                // false: no mean wanted (RunDraws gives 0), the draws not summed
    // When not empty: the values at these 1-based positions of their sorted order go to
    // Selected, found without sorting (ValuesAtSortedPositions) while the sums are taken; the
    // same for the probabilities (before they are sorted, if they are).
    std::span<const std::int32_t> SelectPositions{};
    std::span<double> Selected{};
    std::span<const std::int32_t> SelectProbabilityPositions{};
    std::span<double> SelectedProbabilities{};
};

// The normal probability of each value as the probability phase makes it at `precision`;
// how many were made before one that raises (values.size() when none does).
std::size_t NormalProbabilities(std::span<const double> values, std::span<double> p, Precision precision);

struct DriverOptions {
    unsigned Threads = 0; // 0: one per processor the process may use (UsableCpuCount)
    estimation::Precision Precision = estimation::Precision::Fast;
    ProbabilityStep Step = ProbabilityStep::InItsDraw;
    VariateReuse Reuse = VariateReuse::Off;
};

namespace driver {

// Threads of the pool for `count` draws when `threads` are asked for (0: one per processor the
// process may use).
unsigned PoolThreads(unsigned threads, std::size_t count);

// std::invalid_argument when there are not `values` columns or a column holds fewer than `count`.
void CheckColumns(std::span<const ValueColumn> columns, std::size_t values, std::size_t count);

// Each column's selected values, each selection a task of its own on the pool's threads.
void Selections(WorkerPool& pool, std::span<const ValueColumn> columns, std::size_t count);

// The running sums of the columns that want a mean (of their probabilities where they have
// them, else of their values), taken in draw order in extended precision while the values are
// still being made: each chunk is added once it and every chunk before it are done, by
// whichever thread finds them so, and the sums are the plain sequence's to the last bit (one
// accumulator, carried from chunk to chunk in draw order).
class OrderedSums {
public:
    OrderedSums(std::span<const ValueColumn> columns, const stitched::Chunking& chunking);
    // Chunk c's values and probabilities are written: adds every chunk now ready in order.
    void Done(std::size_t c);
    // After every chunk is done: each column's mean into means[j] (0 where none is wanted).
    void Means(std::span<Extended> means);

private:
    void AddReady();

    std::span<const ValueColumn> columns_;
    stitched::Chunking chunking_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    std::atomic<bool> adding_{false}; // a thread is adding: it alone touches next_ and sums_
    std::size_t next_ = 0;            // the first chunk not yet added
    std::vector<Extended> sums_;
};

// Sorts every column's probabilities, and its values where asked, on the pool's threads.
void SortColumns(WorkerPool& pool, std::span<const ValueColumn> columns, std::size_t count);

// Raises the error of the normal probability of `value`: the Cdf's own, or the argument error
// should the vector rules and the Cdf ever disagree (no probability is made up for a draw).
[[noreturn]] void RaiseProbabilityError(double value);

// The variates of one stream from its start, and how many uniforms they took.
template <class Variates>
struct VariateBlock {
    std::vector<Variates> Draws;
    std::uint64_t Consumed = 0;
};

// The blocks of recent runs of one draw source, at most Capacity; every member may be called
// from any thread.
template <class Variates, class Key, std::size_t Capacity = kSharedVariateBlocks>
class VariateCache {
public:
    std::shared_ptr<const VariateBlock<Variates>> Find(const Key& key, const distrib::UniformStream& start,
                                                       std::size_t count)
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!Matches(entries_[i], key, start, count)) continue;
            std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                        entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1); // most recent first
            return entries_.front().Block;
        }
        return nullptr;
    }

    void Keep(const Key& key, const distrib::UniformStream& start, std::shared_ptr<const VariateBlock<Variates>> block)
    {
        const std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (Matches(e, key, start, block->Draws.size())) return; // another row kept it first
        entries_.insert(entries_.begin(), Entry{key, start.Seed1, start.Seed2, std::move(block)});
        if (entries_.size() > Capacity) entries_.pop_back();
    }

private:
    struct Entry {
        Key key;
        std::int32_t seed1, seed2;
        std::shared_ptr<const VariateBlock<Variates>> Block;
    };
    static bool Matches(const Entry& e, const Key& key, const distrib::UniformStream& start, std::size_t count)
    {
        return e.key == key && e.seed1 == start.Seed1 && e.seed2 == start.Seed2 && e.Block->Draws.size() == count;
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

template <class Source>
concept SharesVariates = requires(const Source& s) { s.VariateKey(); };

template <class Source>
auto& CacheOf()
{
    using Key = decltype(std::declval<const Source&>().VariateKey());
    static VariateCache<typename Source::Variates, Key> cache;
    return cache;
}

template <class Source>
concept SharesPopulation = SharesVariates<Source> && requires(const Source& s, const typename Source::Variates& v) {
    s.PopulationKey();
    { s.Prepare(v) } -> std::same_as<typename Source::Population>;
};

// A prepared population's key: its variates' and its own.
template <class Source>
using PopulationCacheKey = std::pair<decltype(std::declval<const Source&>().VariateKey()),
                                     decltype(std::declval<const Source&>().PopulationKey())>;

template <class Source>
auto& PopulationCacheOf()
{
    static VariateCache<typename Source::Population, PopulationCacheKey<Source>, kSharedPopulationBlocks> cache;
    return cache;
}

// Whether a run of `key` came lately: true when it is among the last kSharedPopulationBlocks
// keys asked about, which it then heads.
template <class Key>
class RecentKeys {
public:
    bool Seen(const Key& key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find(keys_.begin(), keys_.end(), key);
        const bool seen = found != keys_.end();
        if (seen) keys_.erase(found);
        keys_.insert(keys_.begin(), key);
        if (keys_.size() > kSharedPopulationBlocks) keys_.pop_back();
        return seen;
    }

private:
    std::mutex mutex_;
    std::vector<Key> keys_;
};

// The population of `variates` prepared by `source`, kept for the sources that share it; the
// preparing in chunks on every thread of `pool`. Null the first time a population comes (it
// is prepared the second, when it is likely to come again before it is dropped), so that runs
// that share nothing but their variates pay nothing for it.
template <class Source>
std::shared_ptr<const VariateBlock<typename Source::Population>>
PreparedPopulation(const Source& source, const VariateBlock<typename Source::Variates>& variates,
                   const distrib::UniformStream& start, WorkerPool& pool)
{
    auto& cache = PopulationCacheOf<Source>();
    using Key = PopulationCacheKey<Source>;
    const Key key(source.VariateKey(), source.PopulationKey());
    if (auto found = cache.Find(key, start, variates.Draws.size())) return found;
    static RecentKeys<std::tuple<Key, std::int32_t, std::int32_t, std::size_t>> recent;
    if (!recent.Seen({key, start.Seed1, start.Seed2, variates.Draws.size()})) return nullptr;
    auto block = std::make_shared<VariateBlock<typename Source::Population>>();
    const std::size_t count = variates.Draws.size();
    block->Draws.resize(count);
    block->Consumed = variates.Consumed;
    const stitched::Chunking chunking = stitched::ChunksFor(count, pool.Threads());
    pool.Run(chunking.Chunks(), [&](std::size_t c) {
        const std::size_t a = chunking.Begin(c), b = chunking.End(c);
        for (std::size_t k = a; k < b; ++k) block->Draws[k] = source.Prepare(variates.Draws[k]);
    });
    cache.Keep(key, start, block);
    return block;
}

// The parses of a run and its variates in draw order.
template <class Variates>
struct DrawSpace {
    stitched::ParseStore<Variates> Store;
    std::vector<Variates> Drawn;
};

// The first draw that raises, from the parallel phase.
struct Failure {
    std::size_t draw = 0;
    bool probability = false; // its normal probability raised, not its values
    std::exception_ptr error; // null for a probability: RaiseProbabilityError raises it again
    std::size_t column = 0;   // of that probability
};

// Values and probabilities of draws [0, variates.size()) into the columns, from their
// variates or their prepared population, in chunks on every thread of `pool`, and the
// columns' means into `means` (OrderedSums; of no use when a draw failed); the first failing
// draw by the method's order, if any.
template <class Source, class Input>
std::optional<Failure> ValuesAndProbabilities(const Source& source, std::span<const Input> variates,
                                              std::span<const ValueColumn> columns, WorkerPool& pool,
                                              const DriverOptions& options, std::span<Extended> means)
{
    constexpr std::size_t K = Source::kValues;
    const std::size_t drawn = variates.size();
    const stitched::Chunking chunking = stitched::ChunksFor(drawn, pool.Threads());
    const std::size_t chunks = chunking.Chunks();
    // Each chunk stops at its first draw whose values raise; its probabilities stop at the first that raises.
    std::vector<Failure> valueFailure(chunks, {drawn, false, nullptr, 0});
    std::vector<Failure> probabilityFailure(chunks, {drawn, true, nullptr, 0});
    OrderedSums sums(columns, chunking);
    pool.Run(chunks, [&](std::size_t c) {
        const std::size_t a = chunking.Begin(c);
        std::size_t b = chunking.End(c);
        std::array<double, K> out{};
        for (std::size_t k = a; k < b; ++k) {
            try {
                source.Values(variates[k], std::span<double, K>(out));
            } catch (...) {
                valueFailure[c] = {k, false, std::current_exception(), 0};
                b = k;
                break;
            }
            for (std::size_t j = 0; j < K; ++j) columns[j].Values[k] = out[j];
        }
        for (std::size_t j = 0; j < K; ++j) {
            const ValueColumn& column = columns[j];
            if (column.Probabilities.empty()) continue;
            // Up to the chunk's first probability that raises (its error raised again, as the
            // Cdf's own, should it decide).
            Failure& failure = probabilityFailure[c];
            const std::size_t end = std::min(b, failure.draw);
            if (end <= a) continue;
            const std::size_t stop = NormalProbabilities(column.Values.subspan(a, end - a),
                                                         column.Probabilities.subspan(a, end - a), options.Precision);
            if (stop < end - a) failure = {a + stop, true, nullptr, j};
        }
        sums.Done(c);
    });
    sums.Means(means);
    const auto first = [&](const std::vector<Failure>& failures) -> std::optional<Failure> {
        for (const Failure& f : failures)
            if (f.draw < drawn) return f;
        return std::nullopt;
    };
    const std::optional<Failure> value = first(valueFailure), probability = first(probabilityFailure);
    if (options.Step == ProbabilityStep::AfterAllDraws) return value ? value : probability;
    if (value && probability) return probability->draw <= value->draw ? probability : value;
    return value ? value : probability;
}

} // namespace driver

// Makes `count` draws of `source` from the calling thread's uniform stream, in order, fills the
// columns (value j of each draw to columns[j]) and returns each column's mean: of its
// probabilities where it has them, else of its values, summed in draw order in extended
// precision (0 for a column that wants none). The stream is left where the plain sequence
// leaves it. The first draw that raises by the method's order (options.Step) passes its error
// through, with the stream standing after that draw (or after the last draw, for a
// probability after all draws); a break of the variates is such a draw too.
// std::invalid_argument when `count` is 0 or a column is short.
template <class Source>
std::array<Extended, Source::kValues> RunDraws(const Source& source, std::span<const ValueColumn> columns,
                                                  std::size_t count, const DriverOptions& options = {})
{
    using Variates = typename Source::Variates;
    constexpr std::size_t K = Source::kValues;
    if (count == 0) throw std::invalid_argument("the draw count must be at least 1");
    driver::CheckColumns(columns, K, count);

    distrib::UniformStream& callerStream = distrib::CurrentUniformStream();
    const distrib::UniformStream start = callerStream;
    distrib::UniformStream origin = start;
    origin.Position = 0; // positions below count from where the caller stands
    const auto leaveStreamAt = [&](std::uint64_t position) {
        callerStream = start;
        distrib::JumpAhead(callerStream, position);
    };
    PoolLease lease(driver::PoolThreads(options.Threads, count));
    WorkerPool& pool = *lease;

    // Everything after the variates: false when a draw raised and there is no `stitch` (a
    // shared block: the plain run then reports the error as it always does).
    std::array<Extended, K> means{};
    const auto finish = [&]<class Input>(std::span<const Input> variates, std::uint64_t consumed,
                                         const stitched::Stitch<Variates>* stitch) {
        const std::optional<driver::Failure> failure =
            driver::ValuesAndProbabilities(source, variates, columns, pool, options, means);
        const bool broken = stitch && stitch->Failure().error;
        const bool probabilityLast = options.Step == ProbabilityStep::AfterAllDraws;
        if (failure && !stitch) return false;
        if (broken && (!failure || (failure->probability && probabilityLast))) {
            leaveStreamAt(stitch->Failure().streamAt);
            std::rethrow_exception(stitch->Failure().error);
        }
        if (failure) {
            leaveStreamAt(failure->probability && probabilityLast ? consumed : stitch->EndOfDraw(failure->draw));
            if (failure->error) std::rethrow_exception(failure->error);
            double out[K];
            source.Values(variates[failure->draw], std::span<double, K>(out));
            driver::RaiseProbabilityError(out[failure->column]);
        }
        driver::Selections(pool, columns, count);
        leaveStreamAt(consumed);
        driver::SortColumns(pool, columns, count);
        return true;
    };

    std::shared_ptr<const driver::VariateBlock<Variates>> shared;
    if constexpr (driver::SharesVariates<Source>) {
        if (options.Reuse == VariateReuse::On) {
            shared = driver::CacheOf<Source>().Find(source.VariateKey(), start, count);
            // From the prepared population where there is one, else from the variates.
            const auto finishShared = [&] {
                if constexpr (driver::SharesPopulation<Source>)
                    if (const auto population = driver::PreparedPopulation(source, *shared, start, pool))
                        return finish(std::span<const typename Source::Population>(population->Draws),
                                      population->Consumed, nullptr);
                return finish(std::span<const Variates>(shared->Draws), shared->Consumed, nullptr);
            };
            if (shared && finishShared()) return means;
        }
    }

    // The space of the parses and the variates is kept for the next run.
    const ScratchLease<driver::DrawSpace<Variates>> space;
    stitched::ParseStore<Variates>& store = space->Store;
    std::vector<Variates>& drawn = space->Drawn;
    store.Reset();
    if (drawn.size() < count) drawn.resize(count);
    stitched::Stitch<Variates> stitch(std::span<Variates>(drawn).first(count), count);
    Source own = source;
    stitched::DrawAll(stitch, store, origin, own, pool, count, source.MeetingLength());
    finish(std::span<const Variates>(drawn).first(stitch.Count()), stitch.Position(), &stitch);

    if constexpr (driver::SharesVariates<Source>) {
        if (options.Reuse == VariateReuse::On && !shared) {
            auto block = std::make_shared<driver::VariateBlock<Variates>>();
            block->Draws.assign(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(count));
            block->Consumed = stitch.Position();
            driver::CacheOf<Source>().Keep(source.VariateKey(), start, std::move(block));
        }
    }
    return means;
}

} // namespace tarnwick::estimation
