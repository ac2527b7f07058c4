// The accessibility probe and the rewrite probe against a real Qt text field
// in another process. Process ids, timings and the field's program name vary
// from run to run and are masked.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include <regex>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "AxTestField.h"

namespace tessary::headless {
namespace {

namespace ax = platform::ax;

std::string masked(std::string text, int pid) {
  text = std::regex_replace(text, std::regex("\\b" + std::to_string(pid) + "\\b"), "<pid>");
  text = std::regex_replace(text, std::regex("[0-9]+ms"), "<ms>");
  text = std::regex_replace(text, std::regex("[0-9]+ ticks"), "<n> ticks");
  return text;
}

TEST(AxProbe, ReportsTheFocusedFieldAndTheDecisions) {
  const auto field = focusedField("Hello brave world", ax::TextRange{6, 5}, {"--name=Message"});
  ASSERT_TRUE(field);
  OutputCapture capture;
  runAXProbe({"tessary", "--ax-probe", "0", "--ax-probe-write"});
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(masked(capture.out(), field->pid()),
            "Focus the field you want probed. Reading in 0s\u2026\n"
            "frontmost: tessary_test_field (tessary_test_field) pid=<pid>\n"
            "trusted: true\n"
            "AXManualAccessibility: not accepted (-1)\n"
            "AXEnhancedUserInterface: not accepted (-1)\n"
            "app attributes: AXChildren, AXDescription, AXParent, AXRole, AXRoleDescription, AXTitle\n"
            "windows: 1\n"
            "first window children: 0\n"
            "focused via system-wide: found\n"
            "focused via application element: found\n"
            "app: tessary_test_field (tessary_test_field)\n"
            "element pid: <pid>  frontmost pid: <pid>\n"
            "AXRole: AXTextField\n"
            "AXSubrole: \u2014\n"
            "AXRoleDescription: text\n"
            "attributes: AXChildren, AXDescription, AXNumberOfCharacters, AXParent, AXRole, AXRoleDescription, "
            "AXSelectedText, AXSelectedTextRange, AXTitle, AXValue\n"
            "parameterized: AXReplaceRangeWithText, AXStringForRange\n"
            "AXValue: readable=true settable=true\n"
            "AXSelectedText: readable=true settable=true\n"
            "AXSelectedTextRange: readable=true settable=true\n"
            "AXNumberOfCharacters: readable=true settable=false\n"
            "selectedText: \"brave\" (5 utf16)\n"
            "selectedRange: loc=6 len=5\n"
            "stringForRange: \"brave\"\n"
            "children: 0\n"
            "AXDOMIdentifier: \u2014\n"
            "AXDOMClassList: \u2014\n"
            "AXEditableAncestor: \u2014\n"
            "AXInsertionPointLineNumber: \u2014\n"
            "AXInvalid: \u2014\n"
            "AXDescription: \n"
            "AXTitle: Message\n"
            "AXHelp: \u2014\n"
            "AXCustomContent: \u2014\n"
            "ancestor[0]: role=application desc=application class=\u2014\n"
            "value: 17 chars, prefix=\"Hello brave world\"\n"
            "DECISION: role=AXTextField web=false form=false children=0 known=true\n"
            "DECISION: terminal=false spliceSafe=true pasteAllowed=true\n"
            // The write collapses the selection to the caret after the text.
            "write selectedText <- itself: success\n"
            "verified after write: CHANGED: Optional(\"\")\n");
  EXPECT_EQ(field->text(), "Hello brave world");
}

TEST(AxProbe, NamedTargetThatIsNotRunning) {
  OutputCapture capture;
  runAXProbe({"tessary", "--ax-probe", "--ax-probe-app", "no.such.app"});
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "no.such.app is not running.\n");
}

TEST(RewriteProbe, ReplacesVerifiesAndRestores) {
  const auto field = focusedField("Hello brave world", ax::TextRange{6, 5}, {"--name=Message"});
  ASSERT_TRUE(field);
  OutputCapture capture;
  runRewriteProbe({"tessary", "--rewrite-probe", "bold", "--rewrite-probe-restore"});
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(masked(capture.out(), field->pid()),
            "step: focusedElement OK (app=tessary_test_field role=AXTextField)\n"
            "step: selectedRange loc=6 len=5\n"
            "captured: app=tessary_test_field loc=6 len=5\n"
            "original: \"brave\"\n"
            "identity: role=AXTextField web=false form=false children=0 known=true terminal=false spliceSafe=true\n"
            "replace latency: <ms>\n"
            "main-actor heartbeat: <n> ticks, worst gap <ms>\n"
            "outcome: REPLACED in tessary_test_field via selectedText\n"
            "verified in app: \"bold\"\n"
            "MATCHES: true\n"
            "restored: true\n");
  EXPECT_EQ(field->text(), "Hello brave world");
}

TEST(RewriteProbe, ADisturbedFieldIsRefused) {
  const auto field = focusedField("Hello brave world", ax::TextRange{6, 5});
  ASSERT_TRUE(field);
  OutputCapture capture;
  runRewriteProbe({"tessary", "--rewrite-probe", "--rewrite-probe-disturb"});
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(masked(capture.out(), field->pid()),
            "step: focusedElement OK (app=tessary_test_field role=AXTextField)\n"
            "step: selectedRange loc=6 len=5\n"
            "captured: app=tessary_test_field loc=6 len=5\n"
            "original: \"brave\"\n"
            "identity: role=AXTextField web=false form=false children=0 known=true terminal=false spliceSafe=true\n"
            "disturbed the field before writing\n"
            "replace latency: <ms>\n"
            "main-actor heartbeat: <n> ticks, worst gap <ms>\n"
            "outcome: REFUSED \u2014 The text changed since, so it wasn\u2019t replaced. The new version is on your "
            "clipboard.\n");
  EXPECT_EQ(field->text(), "the user typed something else entirely");
}

TEST(RewriteProbe, NoSelectionIsACaptureFailure) {
  const auto field = focusedField("Hello");
  ASSERT_TRUE(field);
  OutputCapture capture;
  runRewriteProbe({"tessary", "--rewrite-probe"});
  EXPECT_EQ(capture.err(),
            "CAPTURE FAILED: no selection anchor. This is the defect — a nil anchor is what\n"
            "sends a perfectly writable field straight to the clipboard fallback.\n");
}

}  // namespace
}  // namespace tessary::headless
