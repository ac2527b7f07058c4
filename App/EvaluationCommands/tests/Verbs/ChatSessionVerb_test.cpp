#include "App/EvaluationCommands/Verbs/ChatSessionVerb.h"

#include <regex>

#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/Memory/IndexCoordinator.h"
#include "HeadlessRunFiles.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class ChatSessionVerb : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    useRealIndexing();
    resolveDocumentArgumentByLines(writeText("Budget review.txt", "The Lisbon budget is forty thousand euros.\n").string(),
                                   services);
    engine->script = [](const inference::Prompt& prompt) {
      if (prompt.user.ends_with("\nAnswer:")) return std::vector<std::string>{"1"};
      return std::vector<std::string>{"  ", "Forty thousand euros [1]."};
    };
  }
};

std::string maskedTimes(const std::string& text) {
  return std::regex_replace(text, std::regex("(ttfaMS|totalMS)\": [0-9]+"), "$1\": <t>");
}

TEST_F(ChatSessionVerb, PlaysEachScenarioInItsOwnThreadAndWritesTheRecords) {
  const auto plan = writeText("plan.json", R"([
    {"id": "budget", "allSources": null, "extra": 1, "turns": ["What is the Lisbon budget?", " And next year?"]},
    {"id": "empty", "allSources": false, "turns": []}
  ])");
  const auto out = root / "results.json";
  OutputCapture capture;
  runChatSessionVerb({"tessary", "--chat-session", plan.string(), "--out", out.string()}, services);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(std::regex_replace(capture.err(), std::regex("[0-9]+ms"), "<t>ms"),
            "  budget#0 <t>ms\n  budget#1 <t>ms\n▸ wrote 2 turn(s) to " + out.string() + "\n");
  const auto results = json::Value::parse(readFile(out));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["answer"], "  Forty thousand euros [1].");
  EXPECT_EQ(results[0]["citationsOffered"], 1);
  EXPECT_EQ(results[0]["citationsUsed"][0]["title"], "Budget review");
  EXPECT_EQ(results[0]["allSources"], true);
  EXPECT_EQ(results[1]["question"], " And next year?");
  EXPECT_EQ(results[1]["turn"], 1);
  EXPECT_GE(results[1]["ttfaMS"].get<std::int64_t>(), 0);
  EXPECT_TRUE(maskedTimes(readFile(out)).starts_with("[\n  {\n    \"allSources\": true,\n    \"answer\": ")) << readFile(out);
}

TEST_F(ChatSessionVerb, RefusedPlansAndAnUnwritableResultsFile) {
  OutputCapture capture;
  runChatSessionVerb({"tessary", "--chat-session", writeText("bad.json", R"([{"id":"a","turns":[1]}])").string()}, services);
  runChatSessionVerb({"tessary", "--chat-session", (root / "none.json").string()}, services);
  runChatSessionVerb({"tessary", "--chat-session"}, services);
  const std::string usage = "usage: --chat-session <plan.json> [--out <results.json>]\n";
  EXPECT_EQ(capture.err(), usage + usage + usage);
  const auto empty = writeText("empty.json", "[]");
  runChatSessionVerb({"tessary", "--chat-session", empty.string()}, services);
  EXPECT_EQ(capture.out(), "[]\n");
  const auto unwritable = (root / "missing-folder" / "out.json").string();
  runChatSessionVerb({"tessary", "--chat-session", empty.string(), "--out", unwritable}, services);
  EXPECT_TRUE(capture.err().find("✗ couldn't write " + unwritable + ": ") != std::string::npos) << capture.err();
  EXPECT_EQ(capture.out(), "[]\n[]\n");
}

}  // namespace
}  // namespace tessary::headless::testing
