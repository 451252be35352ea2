// The min and max of a benchmark's repetitions, reported besides the mean,
// median and spread that the benchmark library gives by itself.
#pragma once

#include <algorithm>
#include <vector>

namespace bench_min_max {

inline double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
inline double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

}  // namespace bench_min_max
