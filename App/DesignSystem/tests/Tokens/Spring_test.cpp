#include "App/DesignSystem/Tokens/Spring.h"

#include <gtest/gtest.h>

namespace tessary::design {
namespace {

TEST(SpringTest, StartsAtZeroEndsAtOneAndOvershootsOnlySlightly) {
  EXPECT_EQ(springProgress(0), 0);
  EXPECT_EQ(springProgress(1), 1);
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, springProgress(i / 100.0));
  EXPECT_GT(peak, 1.0);
  EXPECT_LT(peak, 1.02);  // damping 0.82 overshoots by well under 2 %
  EXPECT_GT(springProgress(0.5), 0.95);  // most of the way after half the time
}

}  // namespace
}  // namespace tessary::design
