#include "App/EvaluationCommands/Verbs/RetrievalProbes.h"

#include <regex>

#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/IndexCoordinator.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class RetrievalProbes : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    useRealIndexing();
  }
  DocumentID importBudget() {
    return *resolveDocumentArgumentByLines(
        writeText("Budget review.txt", "The Lisbon budget is forty thousand euros and/or more.\n").string(), services);
  }
  memory::ContextualEmbedder embedder;  // no encoder: the classic space
};

std::string maskedElapsed(const std::string& text) {
  return std::regex_replace(text, std::regex("\"elapsedMS\":[0-9]+"), "\"elapsedMS\":<t>");
}

TEST_F(RetrievalProbes, EvidenceProbeWritesTheContextAsSortedJSON) {
  const auto id = importBudget();
  engine->script = [](const inference::Prompt& prompt) {
    return std::vector<std::string>{prompt.user.ends_with("\nAnswer:") ? "1" : "unused"};
  };
  {
    OutputCapture capture;
    runEvidenceProbe(std::string("What is the Lisbon budget?"), services);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(maskedElapsed(capture.out()),
              "{\"approvedCount\":1,\"degraded\":false,\"elapsedMS\":<t>,\"evidence\":[{\"approved\":true,"
              "\"chunkIdx\":0,\"documentID\":\"" + id.rawValue() +
                  "\",\"rank\":0,\"text\":\"The Lisbon budget is forty thousand euros and\\/or more.\","
                  "\"title\":\"Budget review\"}],\"facts\":0,\"poolSize\":1,\"query\":\"What is the Lisbon budget?\","
                  "\"rerankVerdict\":\"ranked\",\"summaries\":0}\n");
  }
  engine->script = {};
  engine->failure = "No model.";
  OutputCapture capture;
  runEvidenceProbe(std::string("Who is Zed?"), services);
  runEvidenceProbe(std::string(), services);
  runEvidenceProbe(std::nullopt, services);
  const std::string out = capture.out();
  EXPECT_NE(out.find("\"degraded\":true"), std::string::npos) << out;
  EXPECT_NE(out.find("\"rerankVerdict\":\"failed\""), std::string::npos) << out;
  EXPECT_EQ(capture.err(), "usage: --evidence-probe \"<question>\"\nusage: --evidence-probe \"<question>\"\n");
}

TEST_F(RetrievalProbes, ReembedAndCosineProbeOverTheTurnIndex) {
  {
    OutputCapture capture;
    runReembedTurns(services, embedder);
    runCosineProbe(std::string("budget"), services, embedder);
    EXPECT_EQ(capture.err(), "▸ turns by space BEFORE: [:]\n▸ re-embedding…\n");
    EXPECT_EQ(capture.out(), "re-embedded 0 turns → space=classic\nby space AFTER: [:]\nquery space: classic-unknown  ·  floor=0.0\n");
  }
  importBudget();
  OutputCapture capture;
  runReembedTurns(services, embedder);
  runCosineProbe(std::string("Lisbon budget"), services, embedder);
  runCosineProbe(std::nullopt, services, embedder);
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("re-embedded 1 turns → space=classic\nby space AFTER: [\"classic-")) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\nquery space: classic-[a-z]+  ·  floor=0\\.0\n0\\.[0-9]{3}  Budget review"))) << out;
  EXPECT_TRUE(capture.err().ends_with("usage: --cosine-probe \"<question>\"\n"));
}

}  // namespace
}  // namespace tessary::headless::testing

namespace tessary::headless::testing {
namespace {

TEST_F(RetrievalProbes, RetrievalProbeShowsEachHitsChannelAndAge) {
  const auto id = importBudget();
  // The document was made 36 hours before the probe runs.
  services.now = [] { return Date::fromReferenceSeconds(800'000'000 + 36 * 3600); };
  OutputCapture capture;
  runRetrievalProbe(std::string("Lisbon budget"), services);
  runRetrievalProbe(std::string(), services);
  const std::string out = std::regex_replace(capture.out(), std::regex("\"elapsedMS\":[0-9]+"), "\"elapsedMS\":<t>");
  const std::regex shape(
      "\\{\"cosineCandidates\":1,\"deepened\":\\[[^\\]]*\\],\"docCandidates\":\\[\"" + id.rawValue() +
      "\"\\],\"elapsedMS\":<t>,\"ftsCandidates\":1,\"hits\":\\[\\{\"ageDays\":1,\"channel\":\"both\",\"documentID\":\"" +
      id.rawValue() +
      "\",\"rank\":0,\"recencyBoost\":0,\"score\":[0-9.e-]+,\"snippet\":\"The Lisbon budget is forty thousand euros "
      "and\\\\/or more.\",\"title\":\"Budget review\",\"turnIdx\":0\\}\\],\"query\":\"Lisbon budget\",\"returned\":1\\}\n");
  EXPECT_TRUE(std::regex_match(out, shape)) << out;
  EXPECT_EQ(capture.err(), "usage: --retrieval-probe \"<question>\"\n");
}

}  // namespace
}  // namespace tessary::headless::testing
