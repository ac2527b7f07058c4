#include "App/Shell/Rules/LaunchValues.h"

#include <gtest/gtest.h>

namespace tessary::shell {
namespace {

TEST(LaunchValuesTest, OnboardingGateForcedThenSkippedThenByThePreference) {
  struct Case {
    bool force, skip, done, due;
  };
  const Case cases[] = {
      {true, false, true, true},   {true, true, false, true},  {false, true, false, false},
      {false, false, false, true}, {false, false, true, false},
  };
  for (const Case& c : cases) {
    LaunchValues values;
    values.forceOnboarding = c.force;
    values.skipOnboarding = c.skip;
    EXPECT_EQ(isOnboardingDue(values, c.done), c.due) << c.force << c.skip << c.done;
  }
}

TEST(LaunchValuesTest, RecordedOnceAndReadBack) {
  EXPECT_FALSE(launchValues().scratchVault.has_value());
  recordLaunchValues({"~/scratch", {"--collapsed"}, false, true});
  EXPECT_EQ(launchValues().scratchVault, "~/scratch");
  EXPECT_TRUE(launchValues().options.contains("--collapsed"));
  EXPECT_TRUE(launchValues().skipOnboarding);
}

}  // namespace
}  // namespace tessary::shell

namespace tessary::shell {
namespace {

TEST(LaunchValueAfter, TheFirstOccurrenceNamesTheValue) {
  const std::vector<std::string> args{"tessary", "--panel", "recall", "--panel", "dictate", "--sheet"};
  EXPECT_EQ(launchValueAfter(args, "--panel"), "recall");
  EXPECT_FALSE(launchValueAfter(args, "--sheet")) << "last on the line";
  EXPECT_FALSE(launchValueAfter(args, "--demo-search"));
}

}  // namespace
}  // namespace tessary::shell
