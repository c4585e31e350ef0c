#pragma once
// The middle of a benchmark's runs: on a shared machine a few runs are slowed
// by others, and a mean would follow them.

#include <algorithm>
#include <vector>

namespace kestro::bench {

// The middle value (the mean of the two middle ones); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace kestro::bench
