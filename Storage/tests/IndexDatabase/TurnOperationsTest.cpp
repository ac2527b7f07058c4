#include <gtest/gtest.h>

#include <algorithm>

#include "ChunkTestSupport.h"

namespace tessary::testing {
namespace {

using StaleGenerationError = IndexDatabase::StaleGenerationError;

class TurnOperationsTest : public RetrievalTest {
 protected:
  TurnOperationsTest() {
    addDocument("doc_a", 3, 700000000, DocumentKind::meeting);
    addDocument("doc_b", 1, 700000100, DocumentKind::dictation);
  }

  DocumentID a{"doc_a"};
  DocumentID b{"doc_b"};

  void writeTurns() {
    db().replaceTurns(a, 3, {turn("doc_a", 1, "Ana: the budget for Lisbon"), turn("doc_a", 0, "Ben: hello")});
    db().replaceTurns(b, 1, {turn("doc_b", 0, "remember the budget", std::nullopt)});
  }
};

TEST_F(TurnOperationsTest, RoundTripAndStoredForm) {
  TurnRow full = turn("doc_a", 0, "Ana: we agreed on the budget");
  full.embedding = std::vector<float>{0.5f, -0.25f};
  full.embVersion = "contextual-1";
  TurnRow bare{.id = "bare", .documentID = "doc_a", .idx = 1, .text = "hm", .contextText = "hm"};
  db().replaceTurns(a, 3, {full, bare});

  full.docCreatedAt = created(700000000);
  bare.docCreatedAt = created(700000000);
  EXPECT_EQ(db().allTurns(), (std::vector<TurnRow>{full, bare}));
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM turns WHERE valid = 1 AND built_generation = 3"), 2);
  EXPECT_EQ(scalarInt("SELECT length(embedding) FROM turns WHERE id = ?", full.id), 8);
  // The full-text row holds the context text, not the turn's own words.
  EXPECT_EQ(scalarText("SELECT text FROM fts_turns WHERE turn_id = ?", full.id), full.contextText);
  EXPECT_EQ(rowCount("fts_turns"), 2);
}

TEST_F(TurnOperationsTest, StoredEmbeddingsDecodeByWholeElements) {
  db().replaceTurns(a, 3, {turn("doc_a", 0, "x")});
  struct Case {
    const char* blobSQL;
    std::optional<std::vector<float>> expected;
  };
  const Case cases[] = {
      {"X'0000803F000000'", std::vector<float>{1.0f}},
      {"X'000080'", std::vector<float>{}},
      {"X''", std::nullopt},
      {"NULL", std::nullopt},
  };
  for (const Case& c : cases) {
    execute(std::string("UPDATE turns SET embedding = ") + c.blobSQL);
    EXPECT_EQ(db().allTurns().at(0).embedding, c.expected) << c.blobSQL;
  }
  db().replaceTurns(a, 3, {[&] {
                      TurnRow row = turn("doc_a", 0, "x");
                      row.embedding = std::vector<float>{};
                      return row;
                    }()});
  EXPECT_EQ(scalarInt("SELECT length(embedding) FROM turns"), 0);
  EXPECT_EQ(db().allTurns().at(0).embedding, std::nullopt);
}

TEST_F(TurnOperationsTest, AMissingDocumentCreationTimeReadsAsTheEpoch) {
  writeTurns();
  execute("UPDATE documents SET created_at = NULL WHERE id = 'doc_b'");
  EXPECT_EQ(db().turnFTS("budget", 20, std::set<std::string>{"dictation"}).at(0).row.docCreatedAt,
            Date::fromUnixSeconds(0));
}

TEST_F(TurnOperationsTest, ReplaceRefusesAStaleGenerationAndKeepsTheTurns) {
  writeTurns();
  struct Case {
    std::string document;
    std::int64_t generation;
    StaleGenerationError expected;
  };
  const Case cases[] = {
      {"doc_a", 2, StaleGenerationError(2, 3)},
      {"doc_gone", 1, StaleGenerationError(1, std::nullopt)},
  };
  for (const Case& c : cases) {
    try {
      db().replaceTurns(DocumentID(c.document), c.generation, {});
      ADD_FAILURE() << c.document << " was rebuilt";
    } catch (const StaleGenerationError& error) {
      EXPECT_EQ(error, c.expected);
    }
  }
  EXPECT_EQ(db().turnCount(a), 2);
  EXPECT_EQ(rowCount("fts_turns"), 3);
}

TEST_F(TurnOperationsTest, ReplaceWithNoRowsRemovesTheDocumentsTurnsOnly) {
  writeTurns();
  db().replaceTurns(a, 3, {});
  EXPECT_EQ(db().turnCount(a), 0);
  EXPECT_EQ(db().turnCount(b), 1);
  EXPECT_EQ(rowCount("fts_turns"), 1);
}

TEST_F(TurnOperationsTest, AFailedRebuildKeepsThePreviousTurnsAsTheyWere) {
  writeTurns();
  db().quarantineTurns(b);
  // A duplicate id fails the insert; a failing hook fails before any statement.
  EXPECT_THROW(db().replaceTurns(b, 1, {turn("doc_b", 0, "x"), turn("doc_b", 0, "y")}), sqlite::Error);
  failAtStep("replaceTurns");
  EXPECT_THROW(db().replaceTurns(a, 3, {}), std::runtime_error);
  failAtStep("quarantineTurns");
  EXPECT_THROW(db().quarantineTurns(a), std::runtime_error);
  IndexDatabase::clearFaultInjector();

  EXPECT_EQ(db().turnCount(a), 2);
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM turns WHERE document_id = 'doc_a' AND valid = 1"), 2);
  EXPECT_EQ(scalarInt("SELECT valid FROM turns WHERE document_id = 'doc_b'"), 0);
  EXPECT_EQ(rowCount("fts_turns"), 3);
}

// Quarantined turns and turns of an older generation are not served, but
// are still counted.
TEST_F(TurnOperationsTest, OnlyValidTurnsOfTheCurrentGenerationAreServed) {
  writeTurns();
  ASSERT_EQ(db().turnFTS("budget", 20).size(), 2u);

  db().quarantineTurns(b);
  EXPECT_EQ(idsOf(db().turnFTS("budget", 20)), std::vector<std::string>{"doc_a/t1"});
  EXPECT_EQ(idsOf(db().allTurns()), (std::vector<std::string>{"doc_a/t0", "doc_a/t1"}));

  setGeneration("doc_a", 4);
  EXPECT_TRUE(db().turnFTS("budget", 20).empty());
  EXPECT_TRUE(db().allTurns().empty());
  EXPECT_EQ(db().turnCount(a) + db().turnCount(b), 3);
  EXPECT_EQ(db().turnEmbVersionCounts(), (std::map<std::string, std::int64_t>{{"legacy", 3}}));
}

// A document is served from its turns until its chunks are complete.
TEST_F(TurnOperationsTest, ExcludingChunkedDocumentsLeavesOutOnlyDocumentsWithAServedChunk) {
  writeTurns();
  addDocument("doc_c", 1);
  db().replaceTurns(DocumentID("doc_c"), 1, {turn("doc_c", 0, "budget again")});

  db().replaceChunks(a, 3, {chunk("doc_a", 0, "chunked")});  // served chunk
  db().replaceChunks(b, 1, {chunk("doc_b", 0, "quarantined")});
  db().quarantineChunks(b);  // only a quarantined chunk
  db().replaceChunks(DocumentID("doc_c"), 1, {chunk("doc_c", 0, "old")});
  execute("UPDATE chunks SET built_generation = 0 WHERE document_id = 'doc_c'");  // only a stale chunk

  auto ids = idsOf(db().turnFTS("budget", 20, std::nullopt, std::nullopt, /*excludeChunkedDocuments=*/true));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"doc_b/t0", "doc_c/t0"}));
  EXPECT_EQ(db().turnFTS("budget", 20, std::nullopt, std::nullopt, false).size(), 3u);
}

TEST_F(TurnOperationsTest, SearchFiltersRankAndLimit) {
  writeTurns();
  db().replaceTurns(a, 3,
                    {turn("doc_a", 0, "budget budget budget"),
                     turn("doc_a", 1, "the budget among a great many other words said in passing")});
  const auto hits = db().turnFTS("budget", 20);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].row.id, "doc_a/t0");
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].rank, hits[i].rank);
  EXPECT_EQ(db().turnFTS("budget", 2).size(), 2u);

  struct Case {
    const char* name;
    DocumentKindFilter kinds;
    std::optional<SearchInterval> interval;
    std::vector<std::string> expectedDocuments;
  };
  const Case cases[] = {
      {"empty kinds", std::set<std::string>{}, std::nullopt, {"doc_a", "doc_a", "doc_b"}},
      {"meetings", std::set<std::string>{"meeting"}, std::nullopt, {"doc_a", "doc_a"}},
      {"interval", std::nullopt, SearchInterval{created(700000000), created(700000100)}, {"doc_a", "doc_a"}},
      {"interval from b", std::nullopt, SearchInterval{created(700000100), created(700000200)}, {"doc_b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> documents;
    for (const auto& hit : db().turnFTS("budget", 20, c.kinds, c.interval))
      documents.push_back(hit.row.documentID);
    std::sort(documents.begin(), documents.end());
    EXPECT_EQ(documents, c.expectedDocuments) << c.name;
  }
}

TEST_F(TurnOperationsTest, AllTurnsAreOrderedByDocumentThenIdx) {
  addDocument("doc_0", 1);
  writeTurns();
  db().replaceTurns(DocumentID("doc_0"), 1, {turn("doc_0", 5, "z"), turn("doc_0", 2, "y")});
  EXPECT_EQ(idsOf(db().allTurns()),
            (std::vector<std::string>{"doc_0/t2", "doc_0/t5", "doc_a/t0", "doc_a/t1", "doc_b/t0"}));
}

TEST_F(TurnOperationsTest, UpdateTurnEmbeddingOnlyWhileTheContextTextHolds) {
  writeTurns();
  const std::string id = "doc_a/t1";
  const std::vector<float> vector{0.25f, 0.5f};
  EXPECT_FALSE(db().updateTurnEmbedding(id, vector, "contextual-2", "an older context"));
  EXPECT_EQ(scalarInt("SELECT embedding IS NULL FROM turns WHERE id = ?", id), 1);

  EXPECT_TRUE(db().updateTurnEmbedding(id, vector, "contextual-2", "Ana: the budget for Lisbon"));
  EXPECT_TRUE(db().updateTurnEmbedding("doc_b/t0", vector, "contextual-2", std::nullopt));
  EXPECT_FALSE(db().updateTurnEmbedding("no such turn", vector, "contextual-2", std::nullopt));

  // Quarantined rows are updated like any other.
  db().quarantineTurns(a);
  EXPECT_TRUE(db().updateTurnEmbedding("doc_a/t0", std::nullopt, "contextual-2", std::nullopt));
  EXPECT_EQ(scalarInt("SELECT embedding IS NULL FROM turns WHERE id = 'doc_a/t0'"), 1);
  EXPECT_EQ(scalarText("SELECT emb_ver FROM turns WHERE id = 'doc_a/t0'"), "contextual-2");

  EXPECT_EQ(db().allTurns().at(0).embedding, vector);
  EXPECT_EQ(db().turnEmbVersionCounts(), (std::map<std::string, std::int64_t>{{"contextual-2", 3}}));
}

TEST_F(TurnOperationsTest, VersionCountsNameUnlabelledRowsLegacy) {
  EXPECT_TRUE(db().turnEmbVersionCounts().empty());
  TurnRow labelled = turn("doc_a", 2, "x");
  labelled.embVersion = "contextual";
  db().replaceTurns(a, 3, {turn("doc_a", 0, "x"), turn("doc_a", 1, "y"), labelled});
  EXPECT_EQ(db().turnEmbVersionCounts(),
            (std::map<std::string, std::int64_t>{{"legacy", 2}, {"contextual", 1}}));
}

TEST_F(TurnOperationsTest, BrokenDatabaseReadsGiveEmptyResultsAndLogLines) {
  writeTurns();
  execute("DROP TABLE turns");
  LogCapture log;
  EXPECT_TRUE(db().allTurns().empty());
  EXPECT_TRUE(db().turnFTS("budget", 20).empty());
  EXPECT_EQ(db().turnCount(a), 0);
  EXPECT_TRUE(db().turnEmbVersionCounts().empty());
  EXPECT_FALSE(db().updateTurnEmbedding("doc_a/t0", std::nullopt, "v", std::nullopt));
  EXPECT_EQ(log.lines().size(), 5u);
  for (const std::string& line : log.lines()) EXPECT_TRUE(line.starts_with("[turns] ")) << line;
}

}  // namespace
}  // namespace tessary::testing
