// The write, warm-up and enable tests against a real Qt text field in another
// process.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "AxTestField.h"

namespace tessary::headless {
namespace {

namespace ax = platform::ax;

TEST(AxWriteTest, EveryMethodWritesAndTheFieldIsPutBack) {
  const auto field = focusedField("Hello brave world", ax::TextRange{6, 5});
  ASSERT_TRUE(field);
  OutputCapture capture;
  runAXWriteTest({"tessary", "--ax-write-test"});
  const std::string out = capture.out();
  const auto appLine = out.substr(0, out.find('\n') + 1);
  EXPECT_EQ(out.substr(appLine.size()),
            "before: \"Hello brave world\" range=(6,5)\n"
            "1. selectedText: settable=true status=success ACTUALLY_CHANGED=true\n"
            "2. AXReplaceRangeWithText(dict): status=success ACTUALLY_CHANGED=true\n"
            "2b. AXReplaceRangeWithText(string): status=-1 ACTUALLY_CHANGED=false\n"
            "3. value splice: settable=true status=success ACTUALLY_CHANGED=true\n"
            "final value restored: true\n");
  EXPECT_TRUE(appLine.starts_with("app: ")) << appLine;
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(field->text(), "Hello brave world");
}

TEST(AxWriteTest, NeedsASelectionAndWritesNothingWithout) {
  const auto field = focusedField("Hello");
  ASSERT_TRUE(field);
  OutputCapture capture;
  runAXWriteTest({"tessary", "--ax-write-test"});
  EXPECT_TRUE(capture.out().starts_with("app: "));
  EXPECT_EQ(capture.err(), "need a live selection with a readable value\n");
  EXPECT_EQ(field->text(), "Hello");
}

TEST(AxWarmAndEnableTests, NeedANamedRunningApplication) {
  for (const auto& arguments : std::vector<AccessibilityArguments>{
           {"tessary", "--ax-warm-test"}, {"tessary", "--ax-warm-test", "--ax-probe-app", "no.such.app"}}) {
    OutputCapture capture;
    runAXWarmTest(arguments);
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), "need --ax-probe-app\n");
  }
  OutputCapture capture;
  runAXEnableTest({"tessary", "--ax-enable-test", "manual", "--ax-probe-app"});
  EXPECT_EQ(capture.err(), "need --ax-probe-app\n");
}

TEST(AxWarmAndEnableTests, AgainstTheField) {
  const auto field = focusedField("Hello");
  ASSERT_TRUE(field);
  {
    OutputCapture capture;
    runAXWarmTest({"tessary", "--ax-warm-test", "--ax-probe-app", "tessary_test_field"});
    EXPECT_EQ(capture.err(), "");
    const std::string out = capture.out();
    EXPECT_TRUE(out.starts_with("before awaken: element\nfocused element appeared after ")) << out;
    EXPECT_TRUE(out.ends_with("ms (0 polls)\n")) << out;
  }
  struct Case {
    std::string signal;
    std::string line;
  };
  const Case cases[] = {
      {"", "set AXEnhancedUserInterface on app: status=-1\n"},
      {"manual", "set AXManualAccessibility on app: status=-1\n"},
      {"MANUAL", "unknown signal MANUAL\n"},
      {"--ax-probe-app", "set AXEnhancedUserInterface on app: status=-1\n"},
      {"systemwide", "set AXEnhancedUserInterface system-wide: status=0\n"},
  };
  for (const auto& c : cases) {
    AccessibilityArguments arguments{"tessary", "--ax-enable-test"};
    if (!c.signal.empty() && c.signal != "--ax-probe-app") arguments.push_back(c.signal);
    arguments.insert(arguments.end(), {"--ax-probe-app", "tessary_test_field"});
    OutputCapture capture;
    runAXEnableTest(arguments);
    EXPECT_EQ(capture.out(), "cold: focused element = true\n" + c.line + "after: focused element appears = true\n")
        << c.signal;
  }
}

}  // namespace
}  // namespace tessary::headless
