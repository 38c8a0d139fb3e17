#pragma once
// Sorting of the draw array.
#include <cstdint>
#include <span>
#include <vector>

namespace estimation {

// Sorts positions lo..hi (1-based, inclusive) of `values` ascending in place:
// recursive quicksort, last element as pivot, both scans stopping on equal values.
void SortDoubles(std::int32_t lo, std::int32_t hi, std::span<double> values);

// Sorts `values` ascending in place by an LSD radix sort on the bit patterns; gives
// the same array as any exact sort for values without NaN.
void RadixSortDoubles(std::span<double> values);
// The same with the caller's scratch space (resized to values.size(), kept for the next call).
void RadixSortDoubles(std::span<double> values, std::vector<std::uint64_t>& scratch);

} // namespace estimation
