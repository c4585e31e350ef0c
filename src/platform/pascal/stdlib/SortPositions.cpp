#include "SortPositions.h"

namespace kestro::pascal::lib {

void sortPositions(int count, const std::function<int(int, int)>& compare, const std::function<void(int, int)>& exchange)
{
    // the pivot's position follows it when it moves
    std::function<void(int, int)> sortRange = [&](int lo, int hi) {
        while (lo < hi) {
            int i = lo, j = hi, pivot = lo + (hi - lo) / 2;
            while (i <= j) {
                // bounded, so that a comparison that contradicts itself still ends
                while (i <= hi && compare(i, pivot) < 0) ++i;
                while (j >= lo && compare(j, pivot) > 0) --j;
                if (i > j) break;
                if (i != j) {
                    exchange(i, j);
                    if (pivot == i) pivot = j;
                    else if (pivot == j) pivot = i;
                }
                ++i;
                --j;
            }
            // the smaller part by recursion, the larger by the loop
            if (j - lo < hi - i) { sortRange(lo, j); lo = i; }
            else { sortRange(i, hi); hi = j; }
        }
    };
    if (count > 1) sortRange(0, count - 1);
}

} // namespace kestro::pascal::lib
