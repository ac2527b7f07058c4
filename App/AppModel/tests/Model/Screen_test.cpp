#include "App/AppModel/Model/Screen.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

TEST(Screen, RawValuesAreCaseNamesComparedExactly) {
  EXPECT_EQ(screenFromRawValue("scribe"), Screen::scribe);
  EXPECT_EQ(title(Screen::scribe), "Meeting Scribe");
  for (const char* wrong : {"Meeting Scribe", "Scribe", "vocabulary", ""}) EXPECT_FALSE(screenFromRawValue(wrong));
  for (Screen s : kAllScreens) EXPECT_EQ(screenFromRawValue(rawValue(s)), s);
  EXPECT_EQ(icon(Screen::people), icon(Screen::scribe));
  EXPECT_EQ(title(Screen::vocab), "Vocabulary");
}

TEST(Screen, GroupsAreContiguousRunsOfThreeFiveThree) {
  std::vector<std::pair<ScreenGroup, int>> runs;
  for (Screen s : kAllScreens) {
    if (runs.empty() || runs.back().first != group(s)) runs.push_back({group(s), 0});
    ++runs.back().second;
  }
  const std::vector<std::pair<ScreenGroup, int>> expected = {
      {ScreenGroup::library, 3}, {ScreenGroup::memory, 5}, {ScreenGroup::configure, 3}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(rawValue(ScreenGroup::configure), "Configure");
  EXPECT_EQ(commitmentsFilterFromRawValue("overdue"), CommitmentsFilter::overdue);
  EXPECT_FALSE(commitmentsFilterFromRawValue("Open"));
  EXPECT_EQ(modelGatedActionFromRawValue("summary"), ModelGatedAction::summary);
}

}  // namespace
}  // namespace tessary::app
