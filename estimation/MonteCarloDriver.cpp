#include "estimation/MonteCarloDriver.h"

#include "common/UsableCpus.h"
#include "distrib/NumericHelpers.h"
#include "estimation/ScratchSpace.h"
#include "estimation/SortDoubles.h"

namespace tarnwick::estimation {

std::size_t NormalProbabilities(std::span<const double> values, std::span<double> p, Precision precision)
{
    if (precision == Precision::Fast) return distrib::StandardNormalCdfDouble(values, p);
    const distrib::tNormal_distribution normal(0, 1);
    for (std::size_t k = 0; k < values.size(); ++k) {
        try {
            p[k] = static_cast<double>(normal.Cdf(values[k]));
        } catch (...) {
            return k;
        }
    }
    return values.size();
}

} // namespace tarnwick::estimation

namespace tarnwick::estimation::driver {

namespace {

// Sorts `v` on two threads: each half by the radix sort, then the smaller half of the output
// merged from the front and the larger from the back at once. Equal values must be equal bit
// for bit (no NaN, no -0 beside +0), as the probabilities are: the result is then the one
// sorted array.
void SortOnTwoThreads(WorkerPool& pool, std::span<double> v, std::vector<std::uint64_t>* scratch)
{
    const std::size_t n = v.size(), h = n / 2;
    pool.Run(2, [&](std::size_t i) { RadixSortDoubles(i == 0 ? v.first(h) : v.subspan(h), scratch[i]); });
    const ScratchLease<std::vector<double>> space;
    std::vector<double>& runs = *space;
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

unsigned PoolThreads(unsigned threads, std::size_t count)
{
    if (threads == 0) threads = UsableCpuCount();
    return count >= static_cast<std::size_t>(stitched::kMinParallelDraws) ? std::min(threads, stitched::kMaxThreads) : 1;
}

void CheckColumns(std::span<const ValueColumn> columns, std::size_t values, std::size_t count)
{
    if (columns.size() != values)
        throw std::invalid_argument("the draws yield " + std::to_string(values) + " values, " +
                                    std::to_string(columns.size()) + " columns were given");
    for (const ValueColumn& c : columns) {
        if (c.Values.size() < count || (!c.Probabilities.empty() && c.Probabilities.size() < count))
            throw std::invalid_argument("a column holds fewer than the " + std::to_string(count) + " draws");
        if (c.SortValues && c.Values.data() == c.Probabilities.data())
            throw std::invalid_argument("a column's values sorted in place of its probabilities");
        if (!c.SelectPositions.empty() && c.Values.data() == c.Probabilities.data())
            throw std::invalid_argument("a column's values selected where its probabilities replace them");
        if (!c.SelectProbabilityPositions.empty() && c.Probabilities.empty())
            throw std::invalid_argument("a column's probabilities selected where it has none");
        if (c.Selected.size() < c.SelectPositions.size() || c.SelectedProbabilities.size() < c.SelectProbabilityPositions.size())
            throw std::invalid_argument("a column's selection has no room for its positions");
        for (const auto positions : {c.SelectPositions, c.SelectProbabilityPositions})
            for (const std::int32_t p : positions)
                if (p < 1 || static_cast<std::size_t>(p) > count)
                    throw std::invalid_argument("a selected position lies outside the " + std::to_string(count) + " draws");
    }
}

void Selections(WorkerPool& pool, std::span<const ValueColumn> columns, std::size_t count)
{
    struct Selection {
        std::span<const double> from;
        std::span<const std::int32_t> positions;
        std::span<double> to;
    };
    std::vector<Selection> selections;
    for (const ValueColumn& c : columns) {
        if (!c.SelectPositions.empty()) selections.push_back({c.Values.first(count), c.SelectPositions, c.Selected});
        if (!c.SelectProbabilityPositions.empty())
            selections.push_back({c.Probabilities.first(count), c.SelectProbabilityPositions, c.SelectedProbabilities});
    }
    if (selections.empty()) return;
    pool.Run(selections.size(), [&](std::size_t i) {
        ValuesAtSortedPositions(selections[i].from, selections[i].positions, selections[i].to);
    });
}

OrderedSums::OrderedSums(std::span<const ValueColumn> columns, const stitched::Chunking& chunking)
    : columns_(columns), chunking_(chunking), ready_(new std::atomic<bool>[chunking.Chunks()]),
      sums_(columns.size(), 0)
{
    for (std::size_t c = 0; c < chunking.Chunks(); ++c) ready_[c].store(false, std::memory_order_relaxed);
}

void OrderedSums::Done(std::size_t c)
{
    ready_[c].store(true);
    AddReady();
}

// Whoever takes adding_ adds the ready chunks in order. A chunk made ready while another thread
// holds adding_ is seen by that thread once it lets go (both sides are sequentially
// consistent: the holder's release comes before its look at the next chunk, and the other's
// ready store before its failed exchange), so no ready chunk is left waiting.
void OrderedSums::AddReady()
{
    const std::size_t chunks = chunking_.Chunks();
    for (;;) {
        if (adding_.exchange(true)) return;
        std::size_t c = next_;
        for (; c < chunks && ready_[c].load(); ++c) {
            const std::size_t a = chunking_.Begin(c), b = chunking_.End(c);
            for (std::size_t j = 0; j < columns_.size(); ++j) {
                const ValueColumn& column = columns_[j];
                if (!column.Mean) continue;
                const std::span<const double> summed = column.Probabilities.empty() ? column.Values : column.Probabilities;
                Extended sum = sums_[j];
                for (std::size_t k = a; k < b; ++k) sum += summed[k];
                sums_[j] = sum;
            }
        }
        next_ = c;
        adding_.store(false);
        if (c == chunks || !ready_[c].load()) return;
    }
}

void OrderedSums::Means(std::span<Extended> means)
{
    AddReady(); // every chunk is done: the calling thread adds what is left
    for (std::size_t j = 0; j < columns_.size(); ++j)
        means[j] = columns_[j].Mean ? sums_[j] / static_cast<Extended>(chunking_.count) : Extended(0);
}

void SortColumns(WorkerPool& pool, std::span<const ValueColumn> columns, std::size_t count)
{
    std::vector<std::span<double>> sorted;
    for (const ValueColumn& c : columns) {
        if (!c.Probabilities.empty() && c.SortProbabilities) sorted.push_back(c.Probabilities.first(count));
        if (c.SortValues) sorted.push_back(c.Values.first(count));
    }
    // The scratch space is kept for the next run (a run's threads may be another's).
    const ScratchLease<std::vector<std::vector<std::uint64_t>>> space;
    std::vector<std::vector<std::uint64_t>>& scratch = *space;
    if (scratch.size() < std::max<std::size_t>(sorted.size(), 2)) scratch.resize(std::max<std::size_t>(sorted.size(), 2));
    if (pool.Threads() == 1) {
        for (std::size_t i = 0; i < sorted.size(); ++i) RadixSortDoubles(sorted[i], scratch[i]);
    } else if (sorted.size() == 1) {
        SortOnTwoThreads(pool, sorted[0], scratch.data());
    } else {
        pool.Run(sorted.size(), [&](std::size_t i) { RadixSortDoubles(sorted[i], scratch[i]); });
    }
}

void RaiseProbabilityError(double value)
{
    const distrib::tNormal_distribution normal(0, 1);
    normal.Cdf(value); // the Cdf's own error
    distrib::RaiseArgumentErrorIf(true, distrib::kArgumentTooLarge);
    throw std::logic_error("unreachable"); // RaiseArgumentErrorIf(true, ...) always raises
}

} // namespace tarnwick::estimation::driver
