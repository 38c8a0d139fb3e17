#include "estimation/SortDoubles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "estimation/ScratchSpace.h"

namespace tarnwick::estimation {

namespace {

// Order-preserving map of a double's bits to an unsigned key.
inline std::uint64_t Key(double v)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

inline double FromKey(std::uint64_t key)
{
    const std::uint64_t bits = (key & 0x8000000000000000ull) ? key & ~0x8000000000000000ull : ~key;
    return std::bit_cast<double>(bits);
}

// The space of ValuesAtSortedPositions, kept for its next call.
struct PositionSpace {
    std::vector<std::uint32_t> Counts;
    std::vector<std::int8_t> Owner;
    std::vector<std::vector<std::uint64_t>> Gathered;
};

} // namespace

void RadixSortDoubles(std::span<double> values)
{
    const ScratchLease<std::vector<std::uint64_t>> scratch;
    RadixSortDoubles(values, *scratch);
}

void RadixSortDoubles(std::span<double> values, std::vector<std::uint64_t>& scratch)
{
    constexpr int kBits = 11;
    constexpr std::uint64_t kMask = (1u << kBits) - 1;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    const std::size_t n = values.size();
    if (n < 2) return;

    // Keys go back and forth between a scratch buffer and the array itself (as bit patterns).
    scratch.resize(n);
    std::array<std::array<std::uint32_t, 1u << kBits>, kPasses> counts{};
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t key = Key(values[k]);
        for (int p = 0; p < kPasses; ++p) ++counts[p][(key >> (p * kBits)) & kMask];
    }
    bool inScratch = false; // where the keys of the last pass are
    bool first = true;      // the array still holds doubles, not keys
    for (int p = 0; p < kPasses; ++p) {
        auto& count = counts[p];
        const std::uint64_t firstKey = inScratch ? scratch[0] : (first ? Key(values[0]) : std::bit_cast<std::uint64_t>(values[0]));
        if (count[(firstKey >> (p * kBits)) & kMask] == n) continue; // one digit throughout
        std::uint32_t offset = 0;
        for (auto& c : count) {
            const std::uint32_t here = c;
            c = offset;
            offset += here;
        }
        const int shift = p * kBits;
        if (inScratch) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint64_t key = scratch[k];
                values[count[(key >> shift) & kMask]++] = std::bit_cast<double>(key);
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint64_t key = first ? Key(values[k]) : std::bit_cast<std::uint64_t>(values[k]);
                scratch[count[(key >> shift) & kMask]++] = key;
            }
            first = false;
        }
        inScratch = !inScratch;
    }
    if (first) return; // every key alike: nothing moved
    if (inScratch)
        for (std::size_t k = 0; k < n; ++k) values[k] = FromKey(scratch[k]);
    else
        for (double& v : values) v = FromKey(std::bit_cast<std::uint64_t>(v));
}

void ValuesAtSortedPositions(std::span<const double> values, std::span<const std::int32_t> positions,
                             std::span<double> out)
{
    constexpr int kShift = 48; // 2^16 counts of the top bits of the keys
    constexpr std::size_t kBuckets = std::size_t{1} << (64 - kShift);
    const ScratchLease<PositionSpace> space;
    std::vector<std::uint32_t>& counts = space->Counts;
    std::vector<std::int8_t>& owner = space->Owner; // the gathering of each bucket, or -1
    counts.assign(kBuckets, 0);
    owner.assign(kBuckets, -1);
    for (const double v : values) ++counts[Key(v) >> kShift];
    // The bucket of each position and its rank there, the positions taken in ascending order.
    std::vector<std::size_t> order(positions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    std::vector<std::size_t> bucketOf(positions.size()), rankIn(positions.size());
    std::size_t bucket = 0, before = 0; // values in the buckets below `bucket`
    std::int8_t gatherings = 0;
    for (const std::size_t i : order) {
        const auto rank = static_cast<std::size_t>(positions[i] - 1);
        while (rank >= before + counts[bucket]) before += counts[bucket++];
        bucketOf[i] = bucket;
        rankIn[i] = rank - before;
        if (owner[bucket] < 0) owner[bucket] = gatherings++;
    }
    std::vector<std::vector<std::uint64_t>>& gathered = space->Gathered;
    gathered.resize(static_cast<std::size_t>(gatherings));
    for (auto& g : gathered) g.clear();
    for (const double v : values) {
        const std::uint64_t key = Key(v);
        if (const std::int8_t o = owner[key >> kShift]; o >= 0) gathered[static_cast<std::size_t>(o)].push_back(key);
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::vector<std::uint64_t>& g = gathered[static_cast<std::size_t>(owner[bucketOf[i]])];
        std::nth_element(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(rankIn[i]), g.end());
        out[i] = FromKey(g[rankIn[i]]);
    }
}

namespace {

// The values below each candidate and up to it, in one pass; the candidates neither zero nor
// NaN, so that the values' order as doubles is their sort's order about them.
template <std::size_t P>
void CountAbout(std::span<const double> values, const double* candidates, std::size_t* below, std::size_t* upTo)
{
    std::array<std::size_t, P> lt{}, le{};
    std::size_t k = 0;
#if defined(__SSE2__)
    // Two values at a time: a comparison's lanes are all ones (minus one) where it holds.
    __m128d c[P];
    __m128i ltLanes[P], leLanes[P];
    for (std::size_t i = 0; i < P; ++i) {
        c[i] = _mm_set1_pd(candidates[i]);
        ltLanes[i] = leLanes[i] = _mm_setzero_si128();
    }
    for (; k + 2 <= values.size(); k += 2) {
        const __m128d v = _mm_loadu_pd(values.data() + k);
        for (std::size_t i = 0; i < P; ++i) {
            ltLanes[i] = _mm_sub_epi64(ltLanes[i], _mm_castpd_si128(_mm_cmplt_pd(v, c[i])));
            leLanes[i] = _mm_sub_epi64(leLanes[i], _mm_castpd_si128(_mm_cmple_pd(v, c[i])));
        }
    }
    for (std::size_t i = 0; i < P; ++i) {
        alignas(16) std::uint64_t lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), ltLanes[i]);
        lt[i] = lanes[0] + lanes[1];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), leLanes[i]);
        le[i] = lanes[0] + lanes[1];
    }
#endif
    for (; k < values.size(); ++k)
        for (std::size_t i = 0; i < P; ++i) {
            lt[i] += values[k] < candidates[i];
            le[i] += values[k] <= candidates[i];
        }
    for (std::size_t i = 0; i < P; ++i) {
        below[i] = lt[i];
        upTo[i] = le[i];
    }
}

} // namespace

void ValuesAtSortedPositionsGuessed(std::span<const double> values, std::span<const double> guesses,
                                    std::span<const std::int32_t> positions, std::span<double> out)
{
    constexpr std::size_t kGuesses = 4;
    std::array<std::size_t, kGuesses> below{}, upTo{};
    const bool confirmed = [&] {
        if (positions.size() != kGuesses || guesses.size() != kGuesses) return false;
        for (const double g : guesses)
            if (g == 0 || std::isnan(g)) return false; // a zero's sign is ordered apart
        CountAbout<kGuesses>(values, guesses.data(), below.data(), upTo.data());
        for (std::size_t i = 0; i < kGuesses; ++i) {
            const auto rank = static_cast<std::size_t>(positions[i] - 1);
            if (rank < below[i] || rank >= upTo[i]) return false;
        }
        return true;
    }();
    if (!confirmed) {
        ValuesAtSortedPositions(values, positions, out);
        return;
    }
    for (std::size_t i = 0; i < kGuesses; ++i) out[i] = guesses[i];
}

} // namespace tarnwick::estimation
