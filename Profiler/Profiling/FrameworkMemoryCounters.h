// Live and high-water byte counts of the tensor framework's CPU allocations.
#pragma once

#include <cstdint>

namespace tessary::profiler {

struct FrameworkMemoryCounts {
  std::int64_t liveBytes = 0;
  std::int64_t highWaterBytes = 0;
};

FrameworkMemoryCounts frameworkMemoryCounts();

}  // namespace tessary::profiler
