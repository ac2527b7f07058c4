#include "Capture/Live/FrameClock.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(FrameClock, TimestampsCountSamplesNotWallTime) {
  FrameClock clock;
  EXPECT_EQ(clock.advance(1365), 0.0);
  EXPECT_DOUBLE_EQ(clock.advance(1366), 1365.0 / 16000);
  EXPECT_DOUBLE_EQ(clock.advance(10), 2731.0 / 16000);
}

}  // namespace
}  // namespace tessary
