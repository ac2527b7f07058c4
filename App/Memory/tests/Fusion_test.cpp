#include "App/Memory/Fusion.h"

#include <gtest/gtest.h>

#include "App/Memory/Orderings.h"

namespace tessary::memory {
namespace {

RetrievedChunk chunk(const std::string& id, double score = 0, double created = 0) {
  RetrievedChunk c;
  c.row.id = id;
  c.row.documentID = "doc_" + id;
  c.row.docCreatedAt = Date{created};
  c.score = score;
  return c;
}

std::vector<std::string> ids(const std::vector<RetrievedChunk>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.row.id);
  return out;
}

TEST(Fusion, ReciprocalRanks) {
  const auto fused = fuse({{chunk("a"), chunk("b")}, {chunk("c"), chunk("b")}, {chunk("a")}}, 10);
  ASSERT_EQ(ids(fused), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_DOUBLE_EQ(fused[0].score, 2.0 / 60);
  EXPECT_DOUBLE_EQ(fused[1].score, 2.0 / 61);
  EXPECT_DOUBLE_EQ(fused[2].score, 1.0 / 60);
  EXPECT_TRUE(fuse({}, 5).empty());
  EXPECT_TRUE(fuse({{chunk("a")}}, 0).empty());
  // An id twice in one list scores at both places; the last row seen is kept.
  auto later = chunk("a");
  later.row.text = "second";
  const auto twice = fuse({{chunk("a"), later}}, 5);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_DOUBLE_EQ(twice[0].score, 1.0 / 60 + 1.0 / 61);
  EXPECT_EQ(twice[0].row.text, "second");
}

TEST(Fusion, TiesGoToNewerDocumentsThenSmallerIdsAsText) {
  const auto fused = fuse({{chunk("x2", 0, 5)}, {chunk("x10", 0, 5)}, {chunk("old", 0, 1)}, {chunk("new", 0, 9)}}, 10);
  EXPECT_EQ(ids(fused), (std::vector<std::string>{"new", "x10", "x2", "old"}));
}

TEST(Orderings, StableWhereTheRulesSayNothing) {
  std::vector<SimilarChunk> candidates{{chunk("b").row, 0.5}, {chunk("a").row, 0.5}, {chunk("c").row, 0.9}};
  auto byCandidate = candidates;
  stableOrder(byCandidate, vectorCandidatePrecedes);
  EXPECT_EQ(byCandidate[1].row.id, "b");
  auto bySimilarity = candidates;
  stableOrder(bySimilarity, similarChunkPrecedes);
  EXPECT_EQ(bySimilarity[1].row.id, "a");

  std::vector<RetrievedChunk> list{chunk("old", 0.9, 1), chunk("new", 0.1, 2)};
  stableOrder(list, newestChunkPrecedes);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"new", "old"}));
  stableOrder(list, fusedChunkPrecedes);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"old", "new"}));

  std::map<std::string, Date> dates{{"dated", Date{5}}};
  std::map<std::string, DocumentTally> tallies{{"u1", {"u1", 1, 0.2}}};
  std::vector<std::string> documents{"u2", "u1", "dated"};
  std::stable_sort(documents.begin(), documents.end(), [&](const auto& a, const auto& b) {
    return newestDocumentPrecedes(a, b, dates, tallies);
  });
  EXPECT_EQ(documents, (std::vector<std::string>{"dated", "u1", "u2"}));
}

TEST(Fusion, FallbackKeepsTheFirstSix) {
  std::vector<RetrievedChunk> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(chunk(std::to_string(i)));
  EXPECT_EQ(rerankFallback(seven).size(), 6u);
  EXPECT_EQ(rerankFallback({seven.begin(), seven.begin() + 3}).size(), 3u);
}

TEST(Fusion, Cosine) {
  EXPECT_DOUBLE_EQ(cosine({1, 2}, {1, 2}), 1.0);
  EXPECT_DOUBLE_EQ(cosine({1, 0}, {-1, 0}), -1.0);
  EXPECT_EQ(cosine({}, {}), 0);
  EXPECT_EQ(cosine({1, 2}, {1, 2, 3}), 0);
  EXPECT_EQ(cosine({0, 0}, {1, 2}), 0);
  ChunkRow none;
  const auto ranked = cosineRanked({none}, {1, 2});
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].sim, 0);
}

}  // namespace
}  // namespace tessary::memory
