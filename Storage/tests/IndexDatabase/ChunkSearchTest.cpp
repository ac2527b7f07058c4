// The full-text searches over chunks, document representations and turns
// share one statement shape: rank order, limit, kind and interval filters,
// and an empty result (with a log line) for a failed search.
#include <gtest/gtest.h>

#include "ChunkTestSupport.h"
#include "Core/Text/TextNormalizer.h"
#include "Storage/IndexDatabase/ChunkSearch.h"

namespace tessary::testing {
namespace {

constexpr double kMonday = 700000000;
constexpr double kTuesday = kMonday + 86400;

class ChunkSearchTest : public RetrievalTest {
 protected:
  ChunkSearchTest() {
    addDocument("doc_meeting", 1, kMonday, DocumentKind::meeting);
    addDocument("doc_dictation", 1, kTuesday, DocumentKind::dictation);
    db().replaceChunks(DocumentID("doc_meeting"), 1,
                       {chunk("doc_meeting", 0, "budget budget budget for the offsite"),
                        chunk("doc_meeting", 1,
                              "a short note about the budget and many other unrelated topics "
                              "such as hiring, travel, and the office move")});
    db().replaceChunks(DocumentID("doc_dictation"), 1,
                       {chunk("doc_dictation", 0, "budget reminder", std::vector<float>{1}, "dictation")});
  }
};

TEST_F(ChunkSearchTest, BestRankFirstAndAtMostLimit) {
  const auto hits = db().chunkFTS("budget", 20);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].row.id, "doc_meeting#0");  // the densest match
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].rank, hits[i].rank);
  EXPECT_LT(hits[0].rank, 0.0);
  EXPECT_EQ(hits[0].row.docCreatedAt, created(kMonday));

  EXPECT_EQ(idsOf(db().chunkFTS("budget", 1)), std::vector<std::string>{"doc_meeting#0"});
}

TEST_F(ChunkSearchTest, KindAndIntervalFilters) {
  struct Case {
    const char* name;
    DocumentKindFilter kinds;
    std::optional<SearchInterval> interval;
    std::size_t expectedHits;
  };
  const Case cases[] = {
      {"no filter", std::nullopt, std::nullopt, 3},
      {"empty kind set filters nothing", std::set<std::string>{}, std::nullopt, 3},
      {"meetings only", std::set<std::string>{"meeting"}, std::nullopt, 2},
      {"both kinds", std::set<std::string>{"meeting", "dictation"}, std::nullopt, 3},
      {"start included", std::nullopt, SearchInterval{created(kTuesday), created(kTuesday + 1)}, 1},
      {"end excluded", std::nullopt, SearchInterval{created(kMonday - 10), created(kTuesday)}, 2},
      {"kind and interval", std::set<std::string>{"dictation"},
       SearchInterval{created(kMonday), created(kTuesday)}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db().chunkFTS("budget", 20, c.kinds, c.interval).size(), c.expectedHits) << c.name;
    EXPECT_EQ(db().turnFTS("budget", 20, c.kinds, c.interval).size(), 0u) << "no turns written";
  }
}

TEST_F(ChunkSearchTest, TheIndexHoldsTheNormalisedTextSoNormalisedQueriesMeetIt) {
  db().replaceChunks(
      DocumentID("doc_dictation"), 1,
      {chunk("doc_dictation", 0, "Revenue rose 5% in Q3", std::vector<float>{1}, "dictation")});
  for (const char* question : {"third quarter", "percent"}) {
    EXPECT_EQ(idsOf(db().chunkFTS(TextNormalizer::forSearch(question), 20)),
              std::vector<std::string>{"doc_dictation#0"})
        << question;
  }
}

TEST_F(ChunkSearchTest, AnInvalidMatchExpressionGivesNothingAndIsLogged) {
  LogCapture log;
  EXPECT_TRUE(db().chunkFTS("NEAR(", 20).empty());
  EXPECT_TRUE(db().docRepFTS("\"unclosed", 20).empty());
  EXPECT_TRUE(db().turnFTS("AND", 20).empty());
  EXPECT_TRUE(log.contains("[chunks] "));
  EXPECT_TRUE(log.contains("[docreps] "));
  EXPECT_TRUE(log.contains("[turns] "));
}

TEST_F(ChunkSearchTest, QuotedTermsFromUserTextCannotChangeTheQuerySyntax) {
  db().replaceChunks(DocumentID("doc_dictation"), 1,
                     {chunk("doc_dictation", 0, "not near the budget", std::vector<float>{1}, "dictation")});
  // Operator words, prefix stars, column filters and quotes are matched as
  // plain words, never read as syntax.
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"NOT"}, {"doc_dictation#0"}},      {{"NEAR("}, {"doc_dictation#0"}},
      {{"\"near\""}, {"doc_dictation#0"}}, {{"budg*"}, {}},
      {{"chunk_id:doc_meeting"}, {}},      {{"AND", "offsite"}, {"doc_meeting#0", "doc_meeting#1"}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const auto expression = fts::anyOf(c.words);
    ASSERT_TRUE(expression);
    EXPECT_EQ(idsOf(db().chunkFTS(*expression, 20)), c.expected) << *expression;
    EXPECT_TRUE(log.lines().empty()) << *expression;
  }
}

}  // namespace
}  // namespace tessary::testing
