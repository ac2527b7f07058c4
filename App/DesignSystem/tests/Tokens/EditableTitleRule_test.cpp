#include "App/DesignSystem/Tokens/EditableTitleRule.h"

#include <gtest/gtest.h>

namespace tessary::design {
namespace {

TEST(EditableTitleRule, OnlyAChangedNonEmptyTitleIsHandedOn) {
  struct Case {
    const char* draft;
    const char* text;
    std::optional<std::string> committed;
  };
  const Case cases[] = {
      {"   ", "Standup", std::nullopt},
      {"", "Standup", std::nullopt},
      {"  Weekly sync  ", "Standup", "Weekly sync"},
      {"Standup", "Standup", std::nullopt},
      {" Standup\n", " Standup\n", "Standup"},  // the untrimmed title differs from the trimmed draft
      {"standup", "Standup", "standup"},        // letter case is a change
      {"\tNew\nline ", "Old", "New\nline"},
  };
  for (const auto& c : cases) EXPECT_EQ(editableTitleCommit(c.draft, c.text), c.committed) << c.draft;
}

}  // namespace
}  // namespace tessary::design
