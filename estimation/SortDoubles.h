#pragma once
// Sorting of the draw array.
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::estimation {

// Sorts `values` ascending in place by an LSD radix sort on the bit patterns; gives
// the same array as any exact sort for values without NaN.
void RadixSortDoubles(std::span<double> values);
// The same with the caller's scratch space (resized to values.size(), kept for the next call).
void RadixSortDoubles(std::span<double> values, std::vector<std::uint64_t>& scratch);

// out[i] = the value a sort of `values` (no NaN) would put at 1-based positions[i], found
// without sorting: one pass counts the values by the top bits of their order, a second gathers
// those of the few counts that hold the positions, and only those are ordered. For a caller
// that reads a handful of order statistics, at a fraction of a whole sort's cost.
void ValuesAtSortedPositions(std::span<const double> values, std::span<const std::int32_t> positions,
                             std::span<double> out);

// The same where guesses[i] is thought to be the value at positions[i] (the normal probability
// of the standardised score at that position, for probabilities of scores whose order
// statistics are known): a guess is taken where one pass counting the values below it and up
// to it confirms it; should any not be confirmed, all are selected as above.
void ValuesAtSortedPositionsGuessed(std::span<const double> values, std::span<const double> guesses,
                                    std::span<const std::int32_t> positions, std::span<double> out);

} // namespace tarnwick::estimation
