#include <gtest/gtest.h>

#include <ATen/Functions.h>

#include "Profiler/Profiling/SystemMetrics.h"

namespace tessary::profiler {
namespace {

TEST(FrameworkMemoryCounters, CountLiveBytesAndTheirHighWaterMark) {
  const auto before = SystemMetrics::mlxMemory();
  {
    auto tensor = at::zeros({1024, 1024}, at::kFloat);  // 4 MiB
    const auto during = SystemMetrics::mlxMemory();
    EXPECT_GE(during.activeBytes - before.activeBytes, 4 * 1048576);
    EXPECT_GE(during.peakBytes, during.activeBytes);
    EXPECT_EQ(during.cacheBytes, 0);
  }
  const auto after = SystemMetrics::mlxMemory();
  EXPECT_EQ(after.activeBytes, before.activeBytes);
  EXPECT_GE(after.peakBytes, before.activeBytes + 4 * 1048576);
}

}  // namespace
}  // namespace tessary::profiler
