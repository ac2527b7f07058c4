#include "App/Memory/Asking.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <fstream>
#include <sstream>

#include "App/Memory/Summaries.h"
#include "Core/tests/TestSupport/SourcePath.h"
#include "MemoryLibraryFixture.h"
#include "ScriptedEngine.h"

namespace tessary::memory {
namespace {

std::string drain(const TextPieces& pieces) {
  std::string out;
  pieces->forEach([&](std::string piece) { out += piece; });
  return out;
}

std::string golden(const std::string& name) {
  std::ifstream in(tessary::testing::sourceRoot() / "App/Memory/tests/golden" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool isRerank(const inference::Prompt& p) { return p.user.rfind("Question: ", 0) == 0 && p.user.ends_with("\nAnswer:"); }

class Asking : public testing::MemoryLibrary {
 protected:
  void SetUp() override {
    MemoryLibrary::SetUp();
    // Dates in the prompts are the user's: pin them for the golden files.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    addDocument("doc_budget", 700'000'000, DocumentKind::meeting, "Offsite planning");
    addChunks("doc_budget", {"We agreed the Lisbon offsite budget is forty thousand euros.",
                             "Dana will send the venue contract by Friday."});
  }

  AskSources sources() {
    return {index(), provider, engine, {"UTC", "en_US"}, [] { return Date{800'000'000}; }, [] { return std::string("Dana"); }};
  }

  Node commitment(const std::string& id, const std::string& text, NodeStatus status, bool done, double created) {
    return Node{.id = NodeID(id),
                .label = text,
                .payload = Commitment{.text = text, .owedBy = "Dana", .owedTo = "  ", .done = done},
                .confidence = Confidence(0.8),
                .status = status,
                .createdAt = Date{created},
                .updatedAt = Date{created}};
  }

  std::string rerankReply = "1";
  bool rerankFails = false;
  testing::ScriptedEngine engine{[this](const inference::Prompt& p) -> std::string {
    if (isRerank(p)) {
      if (rerankFails) throw std::runtime_error("engine busy");
      return rerankReply;
    }
    return "The budget is forty thousand euros [1].";
  }};
};

TEST_F(Asking, AnswersWithNumberedExcerptsAndCitations) {
  index().upsert(commitment("node_a", "send the venue contract", NodeStatus::confirmed, false, 700'000'100));
  index().upsert(commitment("node_b", "book flights for the offsite", NodeStatus::confirmed, true, 700'000'200));
  index().upsert(commitment("node_c", "cancel the offsite venue", NodeStatus::rejected, false, 700'000'300));

  AskTrace trace;
  const auto context = askContext(sources(), "What is the Lisbon budget?", std::nullopt, {}, &trace);
  EXPECT_EQ(trace.rerankVerdict, "ranked");
  ASSERT_FALSE(trace.poolIDs.empty());
  EXPECT_EQ(trace.vettedIDs, std::vector<std::string>{trace.poolIDs.front()});

  const auto answer = ask(sources(), "What tasks are due for the offsite budget?", {});
  EXPECT_EQ(drain(answer.pieces), "The budget is forty thousand euros [1].");
  ASSERT_FALSE(answer.citations.empty());
  EXPECT_EQ(answer.citations[0].title, "Offsite planning");
  EXPECT_EQ(answer.citations[0].docKind, "meeting");
  EXPECT_FALSE(answer.degraded);

  const auto& prompt = engine.prompts.back();
  EXPECT_EQ(prompt.user, golden("ask_user.txt"));
  EXPECT_EQ(*prompt.system, golden("ask_system.txt"));
  EXPECT_EQ(engine.options.back().temperature, 0.3);
  const auto& rerankOptions = engine.options[engine.options.size() - 2];
  EXPECT_EQ(rerankOptions.temperature, 0);
  EXPECT_EQ(rerankOptions.maxTokens, 80);
}

TEST_F(Asking, AFailedRerankUsesTheFirstExcerptsAndSaysSo) {
  rerankFails = true;
  AskTrace trace;
  const auto context = askContext(sources(), "Lisbon budget", std::nullopt, {}, &trace);
  EXPECT_EQ(trace.rerankVerdict, "failed");
  EXPECT_TRUE(trace.vettedIDs.empty());
  EXPECT_TRUE(context.degraded);
  EXPECT_LE(context.excerpts.size(), 6u);
  EXPECT_FALSE(context.excerpts.empty());
  const auto answer = ask(sources(), "Lisbon budget", {{"Who books?", "Dana."}});
  drain(answer.pieces);
  EXPECT_TRUE(answer.degraded);
  const auto& system = *engine.prompts.back().system;
  EXPECT_NE(system.find("the relevance check was unavailable"), std::string::npos);
  EXPECT_NE(system.find("This is a follow-up in an ongoing conversation"), std::string::npos);
  EXPECT_NE(engine.prompts.back().user.find("Earlier in this conversation:\nQ: Who books?\nA: Dana.\n\n"), std::string::npos);
}

TEST_F(Asking, NothingRelevantMeansNoExcerpts) {
  rerankReply = "NONE";
  const auto context = askContext(sources(), "Lisbon budget", std::nullopt);
  EXPECT_TRUE(context.excerpts.empty());
  EXPECT_TRUE(context.summaries.empty());
  EXPECT_FALSE(context.degraded);
}

TEST_F(Asking, AnEmptyLibraryAnswersAtOnce) {
  index().dropChunks(DocumentID("doc_budget"));
  const auto answer = ask(sources(), "What did Dana promise?", {});
  EXPECT_EQ(drain(answer.pieces),
            "Nothing in your memory that matches that. Try recording or importing something, then ask again.");
  EXPECT_TRUE(answer.citations.empty());
  EXPECT_TRUE(engine.prompts.empty());
}

TEST_F(Asking, SummaryOfTheNewestSummaryOutput) {
  const auto file = folder() / "summary.md";
  std::ofstream(file) << "\n  The offsite is in Lisbon.  \n\n";
  index().upsert(Output{.id = OutputID("out_1"),
                        .documentID = DocumentID("doc_budget"),
                        .kind = OutputKind::summary("general"),
                        .path = file.string(),
                        .engine = Engine::gemmaE4B,
                        .createdAt = Date{700'000'500}});
  EXPECT_EQ(latestSummary(index(), DocumentID("doc_budget")), "The offsite is in Lisbon.");
  // A new output moves the document's generation on: its rows are rebuilt.
  addChunks("doc_budget", {"We agreed the Lisbon offsite budget is forty thousand euros.",
                           "Dana will send the venue contract by Friday."});
  rerankReply = "1, 2";
  AskTrace trace;
  const auto context = askContext(sources(), "give me an overview of the offsite", std::nullopt, {}, &trace);
  EXPECT_EQ(trace.vettedIDs.size(), 2u) << trace.rerankVerdict << " " << trace.poolIDs.size();
  ASSERT_EQ(context.summaries.size(), 1u);
  EXPECT_EQ(context.summaries[0].rfind("Summary of Offsite planning (", 0), 0u);
  EXPECT_TRUE(context.summaries[0].ends_with("):\nThe offsite is in Lisbon."));
}

}  // namespace
}  // namespace tessary::memory
