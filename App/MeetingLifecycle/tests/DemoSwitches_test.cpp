#include "App/MeetingLifecycle/DemoSwitches.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(DemoSwitches, ValuesMustBeWholeAndReadable) {
  EXPECT_EQ(parseDemoSeconds("5"), 5.0);
  EXPECT_EQ(parseDemoSeconds("8.5"), 8.5);
  for (const char* bad : {"abc", " 5", "5s", ""}) EXPECT_FALSE(parseDemoSeconds(bad)) << bad;

  const auto none = parseDemoSwitches({"tessary", "--demo-panel-float", "Recall", "--demo-live-dictate", " 5",
                                       "--demo-command", "only text", "--demo-meeting", "inf"});
  EXPECT_FALSE(none.panelFloat);
  EXPECT_FALSE(none.liveDictateSeconds);
  EXPECT_FALSE(none.meetingSeconds);
  EXPECT_TRUE(none.command) << "the argument after the text is the instruction";

  const auto given = parseDemoSwitches({"tessary", "--demo-meeting", "30", "--demo-ambient", "--demo-panel-float",
                                        "recall", "--demo-command", "hello there", "make it formal", "--keep"});
  EXPECT_EQ(given.meetingSeconds, 30.0);
  EXPECT_TRUE(given.ambient);
  EXPECT_TRUE(given.keep);
  EXPECT_EQ(given.panelFloat, RedesignPanel::Mode::recall);
  ASSERT_TRUE(given.command);
  EXPECT_EQ(given.command->second, "make it formal");

  const auto lastCommand = parseDemoSwitches({"tessary", "--demo-command", "text"});
  EXPECT_FALSE(lastCommand.command);
  EXPECT_FALSE(parseDemoSwitches({"tessary", "--demo-recall"}).recallQuestion);
}

TEST(DemoSwitches, SecondsAndTheFirstTypingStepAreWrittenAsTheFlowsNeed) {
  const std::pair<double, const char*> seconds[] = {{8, "8.0"}, {5.5, "5.5"}, {0.25, "0.25"}, {-3, "-3.0"}, {1e20, "1e+20"}};
  for (const auto& [value, text] : seconds) EXPECT_EQ(demoSecondsText(value), text);
  const std::pair<const char*, const char*> steps[] = {
      {"", ""}, {"one", "one"}, {"one two", "one"}, {"one two three", "one"},
      {"one two three four", "one two"}, {"  a   b c d e ", "a b"}};
  for (const auto& [text, first] : steps) EXPECT_EQ(demoInsertFirstStep(text), first) << text;
}

}  // namespace
}  // namespace tessary::lifecycle
