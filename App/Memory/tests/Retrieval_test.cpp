#include "App/Memory/Retrieval.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "App/Memory/Fusion.h"
#include "MemoryLibraryFixture.h"

namespace tessary::memory {
namespace {

class Retrieval : public testing::MemoryLibrary {
 protected:
  void SetUp() override {
    MemoryLibrary::SetUp();
    addDocument("doc_budget", 700'000'000);
    addChunks("doc_budget", {"We agreed the Lisbon offsite budget is forty thousand euros.",
                             "Dana will send the venue contract by Friday.",
                             "The printer on floor two keeps jamming."});
    addDocument("doc_hiring", 700'100'000, DocumentKind::importedFile);
    addChunks("doc_hiring", {"Hiring plan: two engineers and one designer this quarter.",
                             "Interview loop takes four rounds."}, "import");
  }

  std::vector<RetrievedChunk> run(RetrievalRequest request) {
    if (!request.plan) request.plan = TemporalPlan{};
    return retrieve({index(), provider, {"UTC", "en_US"}}, request);
  }
};

TEST_F(Retrieval, FindsPassagesByWordsAndByVector) {
  RetrievalTrace trace;
  const auto found = run({.query = "What is the budget for Lisbon?", .limit = 3, .trace = &trace});
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().row.id, "doc_budget_c0");
  EXPECT_EQ(trace.ftsIDs, (std::vector<std::string>{"doc_budget_c0"}));
  ASSERT_FALSE(trace.cosineIDs.empty());
  EXPECT_EQ(trace.cosineIDs.front(), "doc_budget_c0");
  EXPECT_DOUBLE_EQ(trace.fusedScores.at("doc_budget_c0"), 2.0 / 60);
}

TEST_F(Retrieval, StopWordsOnlyLeaveTheVectorSide) {
  RetrievalTrace trace;
  const auto found = run({.query = "what is it", .limit = 5, .trace = &trace});
  EXPECT_TRUE(trace.ftsIDs.empty());
  EXPECT_FALSE(trace.cosineIDs.empty());
  EXPECT_FALSE(found.empty());
}

TEST_F(Retrieval, KindsAndScope) {
  const auto imports = run({.query = "hiring plan engineers budget", .limit = 10, .kinds = std::set<std::string>{"import"}});
  ASSERT_FALSE(imports.empty());
  for (const auto& c : imports) EXPECT_EQ(c.row.documentID, "doc_hiring");
  EXPECT_TRUE(run({.query = "budget", .limit = 10, .kinds = std::set<std::string>{}}).empty());

  TemporalPlan early;
  early.scope = TimeScope{{Date{699'000'000}, Date{700'050'000}}, {"early"}};
  const auto scoped = run({.query = "hiring plan budget", .limit = 10, .plan = early});
  ASSERT_FALSE(scoped.empty());
  for (const auto& c : scoped) EXPECT_EQ(c.row.documentID, "doc_budget");
}

TEST_F(Retrieval, PerDocumentCapAndLimit) {
  const auto capped = run({.query = "budget contract printer hiring interview", .limit = 10, .perDocument = 1});
  std::vector<std::string> documents;
  for (const auto& c : capped) documents.push_back(c.row.documentID);
  std::sort(documents.begin(), documents.end());
  EXPECT_EQ(std::adjacent_find(documents.begin(), documents.end()), documents.end());
  EXPECT_LE(run({.query = "budget contract printer hiring interview", .limit = 2}).size(), 4u);
}

TEST_F(Retrieval, VectorsOfAnotherFamilyOrLengthAreLeftOut) {
  addDocument("doc_other", 700'200'000);
  ChunkRow odd;
  odd.id = "doc_other_c0";
  odd.schemaVersion = 1;
  odd.documentID = "doc_other";
  odd.docKind = "meeting";
  odd.text = odd.indexText = odd.contextText = "unrelated words entirely";
  odd.embedding = std::vector<float>{1, 0, 0};
  odd.embVersion = "classic-unknown";
  odd.embDim = 3;
  ChunkRow contextual = odd;
  contextual.id = "doc_other_c1";
  contextual.idx = 1;
  contextual.embedding = provider.embedDocument("budget for Lisbon")->vector;
  contextual.embVersion = "contextual";
  index().replaceChunks(DocumentID("doc_other"), generation("doc_other"), {odd, contextual});
  RetrievalTrace trace;
  run({.query = "budget for Lisbon", .limit = 10, .trace = &trace});
  for (const auto& id : trace.cosineIDs) EXPECT_NE(id.rfind("doc_other", 0), 0u) << id;
}

TEST_F(Retrieval, DeepeningAddsChunksOfWellMatchingDocumentsNotYetTaken) {
  DocRepRow rep{.documentID = "doc_hiring",
                .schemaVersion = 1,
                .docKind = "import",
                .text = "Hiring plan and interview loop",
                .embedding = provider.embedDocument("Hiring plan and interview loop")->vector,
                .embVersion = "classic-unknown",
                .embDim = 512,
                .sourceHash = ""};
  index().replaceDocRep(DocumentID("doc_hiring"), generation("doc_hiring"), rep);
  RetrievalTrace trace;
  const auto found = run({.query = "interview hiring", .limit = 1, .perDocument = 6, .trace = &trace});
  ASSERT_FALSE(trace.docCandidates.empty());
  EXPECT_EQ(trace.docCandidates.front(), "doc_hiring");
  // The fused pick is already from doc_hiring, so nothing is deepened from it.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(trace.deepenedIDs.empty());
}

TEST_F(Retrieval, TurnsOfUnchunkedDocumentsStandInForChunks) {
  addDocument("doc_old", 690'000'000, DocumentKind::dictation);
  TurnRow turn{.id = "turn_1", .documentID = "doc_old", .idx = 0, .speaker = "Ana", .text = "Reminder: renew the Lisbon lease",
               .contextText = "Reminder: renew the Lisbon lease"};
  auto v = provider.embedDocument(turn.contextText);
  turn.embedding = v->vector;
  turn.embVersion = v->label;
  index().replaceTurns(DocumentID("doc_old"), generation("doc_old"), {turn});
  const auto found = run({.query = "lease renewal Lisbon", .limit = 10, .kinds = std::set<std::string>{"dictation"}});
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().row.id, "turn_1");
  EXPECT_EQ(found.front().row.docKind, "dictation");
}

}  // namespace
}  // namespace tessary::memory
