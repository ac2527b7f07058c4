#include "App/DiagnosticCommands/Verbs/SummaryPrepTestVerb.h"

#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "Core/Text/Text.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

using SummaryPrepTestVerb = VerbFixture;

TEST_F(SummaryPrepTestVerb, ListsTheCanaryTermsTheSummaryRepeats) {
  const auto id = resolveDocumentArgument(writeText("call.txt", "We ship on Friday.").string(), services)->rawValue();
  struct Case {
    std::string summary;
    std::string grounding;
  };
  const Case cases[] = {
      {"  Shipping Friday. ", "NONE ✓"},
      {"Zephyr asked about the Purple Elephant.", "purple elephant, zephyr"},
      {"flamingo purple-elephant zephyr quillfeather", "flamingo, purple-elephant, zephyr, quillfeather"},
  };
  for (const auto& c : cases) {
    engine->pieces = {c.summary};
    OutputCapture capture;
    runSummaryPrepTestVerb(id, services);
    EXPECT_EQ(capture.out(), text::trimmingWhitespaceAndNewlines(c.summary) +
                                 "\n\n--- grounding: canary terms present in summary: " + c.grounding +
                                 " ---\n(read-only — nothing written. Inspect: a PASS must not claim the canary items "
                                 "were discussed.)\n");
    EXPECT_EQ(capture.err(), "▸ summarizing with a CANARY prep block (flamingo / purple-elephant / Zephyr)…\n");
  }
  const auto prompt = engine->prompts().at(0);
  EXPECT_EQ(prompt.system, "You summarize a meeting from its transcript. Respond with a concise summary.");
  EXPECT_TRUE(prompt.user.starts_with(
      "Summarize the following as a meeting summary.\n\nMEETING PREPARATION  (context only — NOT a record of what was "
      "said)\nAttendees: Zephyr Quillfeather\n"))
      << prompt.user;
  EXPECT_TRUE(prompt.user.ends_with("may be noted \"Not addressed\") ===\nWe ship on Friday.")) << prompt.user;

  engine->failure = "No model.";
  OutputCapture capture;
  runSummaryPrepTestVerb(id, services);
  runSummaryPrepTestVerb(std::string(), services);
  runSummaryPrepTestVerb(std::string("doc_unknown"), services);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(capture.err(), "▸ summarizing with a CANARY prep block (flamingo / purple-elephant / Zephyr)…\n"
                           "generate failed: Unsupported: No model.\nusage: --summary-prep-test <docID>\n"
                           "No transcript for doc_unknown\n");
}

}  // namespace
}  // namespace tessary::headless::testing
