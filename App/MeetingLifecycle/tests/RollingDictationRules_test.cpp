#include "App/MeetingLifecycle/RollingDictationRules.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(RollingDictationRules, TheRoadIsRollingOnlyWhenOnNotRawAndUnified) {
  struct Case {
    bool enabled;
    const char* mode;
    bool unified;
    bool rolling;
  };
  const Case cases[] = {
      {true, "Message", true, true},  {true, "Raw", true, false},    {true, "raw", true, false},
      {true, "RAW", true, false},     {true, "Rawer", true, true},    {false, "Message", true, false},
      {true, "Message", false, false}, {true, "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usesRollingDictation(c.enabled, c.mode, c.unified), c.rolling) << c.mode << " " << c.enabled;
  }
}

TEST(RollingDictationRules, WordsAreCountedBetweenSingleSpaces) {
  EXPECT_EQ(rollingWordCount(""), 0);
  EXPECT_EQ(rollingWordCount("one"), 1);
  EXPECT_EQ(rollingWordCount("  two   words "), 2);
  EXPECT_EQ(rollingWordCount("tab\tis one"), 2);
}

TEST(RollingDictationRules, LogLinesGiveCountsAndModes) {
  EXPECT_EQ(rollingSessionLine("in place", true, true), "rolling: session: field in place, terminal (anchor found)");
  EXPECT_EQ(rollingSessionLine("stopped", false, false), "rolling: session: field stopped (anchor none)");
  EXPECT_EQ(rollingStartLine("Message", false, "en"), "rolling dictation: mode=Message inPlace=false lang=en");
  EXPECT_EQ(rollingCleanupLine(5, 4, 0.256, "cleaned"), "rolling: cleanup 5 → 4 words in 0.26 s (cleaned)");
  EXPECT_EQ(rollingReleaseLine(1.5, 1, true), "rolling release: wait 1.50 s, segments 0, inField=yes");
  EXPECT_EQ(rollingReleaseLine(0, 3, false), "rolling release: wait 0.00 s, segments 2, inField=no");
}

}  // namespace
}  // namespace tessary::lifecycle
