#include "App/People/Model/PeopleWrite.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

TEST(PeopleWrite, ReasonAndRefusal) {
  EXPECT_EQ(PeopleWrite::saved().reason(), std::nullopt);
  EXPECT_FALSE(PeopleWrite::saved().isRefusal());
  EXPECT_EQ(PeopleWrite::partial("half").reason(), "half");
  EXPECT_FALSE(PeopleWrite::partial("half").isRefusal());
  EXPECT_EQ(PeopleWrite::refused("no").reason(), "no");
  EXPECT_TRUE(PeopleWrite::refused("no").isRefusal());
}

}  // namespace
}  // namespace tessary::app
