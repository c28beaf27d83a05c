#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The figures every benchmark prints of its rounds.

// The value `percent` of the way up the sorted rounds (90: the p90); 0 for no rounds.
inline double percentile(std::vector<double> v, std::size_t percent)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * percent / 100)];
}

// The middle round (the upper of the two middle ones for an even count).
inline double median(std::vector<double> v)
{
    return percentile(std::move(v), 50);
}
