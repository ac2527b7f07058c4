#include <gtest/gtest.h>

#include "App/Memory/AskCitation.h"
#include "App/Memory/AskKeywords.h"
#include "App/Memory/Rerank.h"

namespace tessary::memory {
namespace {

TEST(Citations, AnswerNumbersBackToSources) {
  const std::vector<AskCitation> entries{{.documentID = "d1", .title = "A", .quote = "q", .segmentID = "s1"},
                                         {.documentID = "d1", .title = "A", .quote = "q", .segmentID = "s2"},
                                         {.documentID = "d2", .title = "B", .quote = "q"}};
  struct Case {
    const char* answer;
    std::vector<std::string> cited;  // segment or document of each cited entry
  } cases[] = {
      {"as agreed [2], and later [1, 3]", {"s2", "s1", "d2"}},
      {"[1][1] and [ 1 ]", {"s1"}},
      {"[1,,3]", {"s1", "d2"}},
      {"[1, ,3]", {}},
      {"[] and [,]", {}},
      {"[1-3] [#2] [2a] [2.] [1, two]", {}},
      {"[0] [4] [99999999999999999999]", {}},
      {"[4, 2]", {"s2"}},
      {"[002]", {"s2"}},
      {"[see [2]] and [3]", {"d2"}},
      {"[1] [2", {"s1"}},
      {"[1,\n2]", {}},
      {"[\u0662]", {}},   // an Arabic-Indic digit: numeric, but not read
      {"[\u00b2, 3]", {"d2"}},  // a superscript keeps the group valid; only 3 reads
      {"[1\u0301]", {}},  // a bracket group whose content carries a combining mark
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& e : citations(c.answer, entries)) got.push_back(e.segmentID.value_or(e.documentID));
    EXPECT_EQ(got, c.cited) << c.answer;
  }
  EXPECT_TRUE(citations("[1]", {}).empty());
  const std::vector<AskCitation> sameSource{{.documentID = "d", .title = "", .quote = "1"}, {.documentID = "d", .title = "", .quote = "2"}};
  ASSERT_EQ(citations("[2][1]", sameSource).size(), 1u);
  EXPECT_EQ(citations("[2][1]", sameSource)[0].quote, "2");
}

TEST(Citations, StoredForm) {
  const std::vector<AskCitation> list{{.documentID = "d", .title = "T", .quote = "Q"},
                                      {.documentID = "e", .title = "U", .quote = "R", .speaker = "Ann", .time = 0,
                                       .segmentID = "s", .docKind = "meeting"}};
  const auto json = encodeCitations(list);
  EXPECT_EQ(json,
            R"([{"documentID":"d","title":"T","quote":"Q"},{"documentID":"e","title":"U","quote":"R","speaker":"Ann","time":0.0,"segmentID":"s","docKind":"meeting"}])");
  EXPECT_EQ(decodeCitations(json), list);
  EXPECT_EQ(decodeCitations(R"([{"quote":"Q","title":"T","documentID":"d","time":null,"extra":1}])"),
            (std::vector<AskCitation>{{.documentID = "d", .title = "T", .quote = "Q"}}));
  EXPECT_TRUE(decodeCitations(R"([{"documentID":"d","title":"T"}])").empty());
  EXPECT_TRUE(decodeCitations("not json").empty());
}

TEST(Rerank, RepliesTable) {
  std::vector<RetrievedChunk> five(5);
  for (int i = 0; i < 5; ++i) five[i].row.id = std::to_string(i + 1);
  struct Case {
    const char* reply;
    RerankOutcome::Kind kind;
    std::vector<std::string> ids;
  } cases[] = {
      {"3, 1, 3, 9", RerankOutcome::Kind::ranked, {"3", "1"}},
      {"0", RerankOutcome::Kind::failed, {}},
      {"12", RerankOutcome::Kind::failed, {}},
      {"none", RerankOutcome::Kind::none, {}},
      {"I think NoNe of these", RerankOutcome::Kind::none, {}},
      {"NONE, but maybe 2", RerankOutcome::Kind::ranked, {"2"}},
      {"[2] and also [4]", RerankOutcome::Kind::ranked, {"2", "4"}},
      {"", RerankOutcome::Kind::failed, {}},
      {"these are all great", RerankOutcome::Kind::failed, {}},
      {"9999999999999999999999999, 1", RerankOutcome::Kind::ranked, {"1"}},
      {"005", RerankOutcome::Kind::ranked, {"5"}},
  };
  for (const auto& c : cases) {
    const auto outcome = parseRerankReply(c.reply, five, 12);
    EXPECT_EQ(outcome.kind, c.kind) << c.reply;
    std::vector<std::string> ids;
    for (const auto& r : outcome.ranked) ids.push_back(r.row.id);
    EXPECT_EQ(ids, c.ids) << c.reply;
  }
  EXPECT_EQ(parseRerankReply("1,2,3,4,5", five, 2).ranked.size(), 2u);
}

TEST(AskKeywords, MatchingAndQuestionKinds) {
  EXPECT_EQ(keywords("The API is down"), (std::set<std::string>{"api", "down"}));
  EXPECT_EQ(keywords("I'm here"), (std::set<std::string>{"here"}));
  struct Case {
    std::set<std::string> entry, question, common;
    bool matches;
  } cases[] = {
      {{"meetings"}, {"meeting"}, {}, true},
      {{"budgeting"}, {"budget"}, {}, true},
      {{"planning"}, {"plan"}, {}, true},
      {{"deposit"}, {"deploy"}, {}, false},
      {{"lunch"}, {"launch"}, {}, false},
      {{"budget"}, {"budget"}, {"budget"}, false},
      {{"budget", "team"}, {"budget", "team"}, {"budget", "team"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keywordsMatch(c.entry, c.question, c.common), c.matches) << *c.question.begin();
  EXPECT_TRUE(asksAcrossMeetings("any update on the calls?"));
  EXPECT_TRUE(asksAcrossMeetings("what about the recalls"));
  EXPECT_FALSE(asksAcrossMeetings("what did she recall"));
  EXPECT_TRUE(asksForOverview("Can you recap the launch?"));
  EXPECT_FALSE(asksForOverview("who owns the launch?"));
}

}  // namespace
}  // namespace tessary::memory
