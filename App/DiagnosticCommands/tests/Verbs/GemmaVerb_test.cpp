#include "App/DiagnosticCommands/Verbs/GemmaVerb.h"

#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

TEST(GemmaVerb, StreamsTheAnswerOnTheAnswerLine) {
  auto engine = std::make_shared<ScriptedEngine>();
  engine->pieces = {"Paris ", "is the capital."};
  {
    OutputCapture capture;
    runGemmaVerb("Capital of France?", engine, "/models");
    EXPECT_EQ(capture.out(), "Q: Capital of France?\nA: Paris is the capital.\n");
    EXPECT_EQ(capture.err(), "▸ Loading Gemma 4 E4B (+MTP drafter) from /models …\n"
                             "  First load takes ~30–60s while weights map into memory.\n\n");
    EXPECT_EQ(engine->prompts().at(0).system, "You are Tessary's on-device assistant. Be concise and accurate.");
  }
  engine->failure = "No on-device model available.";
  OutputCapture capture;
  runGemmaVerb("Capital of France?", engine, "/models");
  EXPECT_EQ(capture.out(), "Q: Capital of France?\nA: Paris is the capital.");
  EXPECT_TRUE(capture.err().ends_with("\n✗ Gemma generation failed: Unsupported: No on-device model available.\n"));
}

}  // namespace
}  // namespace tessary::headless::testing
