#pragma once
// The sort behind the lists' script comparisons (CustomSort, TList.Sort).

#include <functional>

namespace kestro::pascal::lib {

// Sorts positions 0..count-1 by a comparison the script gives: a quicksort
// that ends even when the comparison contradicts itself, its depth
// logarithmic. `exchange` swaps two positions and may throw when the
// comparison has shortened the list.
void sortPositions(int count, const std::function<int(int, int)>& compare, const std::function<void(int, int)>& exchange);

} // namespace kestro::pascal::lib
