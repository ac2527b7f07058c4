#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/MTP/SpeculativeWalk.h"

namespace tessary::gemma4 {
namespace {

TEST(SpeculativeWalk, Table) {
  struct Case {
    std::vector<std::int32_t> drafts, targets;
    int budget;
    SpeculativeWalk::Result expected;
  };
  const std::vector<Case> cases{
      {{5, 6, 7}, {5, 6, 9, 4}, 10, {2, {5, 6, 9}}},
      {{5, 6, 7}, {5, 6, 7, 4}, 10, {3, {5, 6, 7, 4}}},
      {{1, 2}, {3, 4, 5}, 10, {0, {3}}},
      {{5, 6, 7}, {5, 6, 7, 4}, 2, {3, {5, 6}}},
      {{5}, {5, 8}, 0, {1, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SpeculativeWalk::walk(c.drafts, c.targets, c.budget), c.expected);
  EXPECT_THROW(SpeculativeWalk::walk({1}, {1}, 3), TessaryError);
  EXPECT_THROW(SpeculativeWalk::walk({1}, {1, 2}, -1), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
