#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"
#include "Storage/IndexDatabase/ChunkRow.h"
#include "Storage/IndexDatabase/ChunkSearch.h"

namespace tessary {
namespace {

std::vector<std::byte> bytes(std::initializer_list<unsigned> values) {
  std::vector<std::byte> result;
  for (const unsigned value : values) result.push_back(static_cast<std::byte>(value));
  return result;
}

TEST(EmbeddingBlob, EncodesLittleEndianFloat32WithoutHeader) {
  const std::string blob = embedding_blob::encode({1.0f, -2.5f});
  const std::vector<std::byte> expected = bytes({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0});
  ASSERT_EQ(blob.size(), expected.size());
  EXPECT_EQ(0, std::memcmp(blob.data(), expected.data(), expected.size()));
  EXPECT_TRUE(embedding_blob::encode({}).empty());
}

TEST(EmbeddingBlob, DecodesByWholeElementsAndTreatsNoBytesAsNoEmbedding) {
  struct Case {
    std::vector<std::byte> blob;
    std::optional<std::vector<float>> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {bytes({0x00, 0x00, 0x80}), std::vector<float>{}},
      {bytes({0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB}), std::vector<float>{1.0f}},
      {bytes({0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB, 0xCC}), std::vector<float>{1.0f}},
      {bytes({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0}), std::vector<float>{1.0f, -2.5f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(embedding_blob::decode(c.blob), c.expected) << c.blob.size() << " bytes";
  }
}

TEST(ChunkRow, FromLegacyTurnKeepsTheTurnAndFillsTheChunkFields) {
  const TurnRow turn{.id = "t1",
                     .documentID = "doc_1",
                     .idx = 4,
                     .speaker = "Ana",
                     .tsStart = 1.5,
                     .tsEnd = 3.0,
                     .text = "We ship Friday.",
                     .contextText = "Weekly sync — Ana: We ship Friday.",
                     .embedding = std::vector<float>{0.1f, 0.2f, 0.3f},
                     .embVersion = "contextual-1",
                     .docCreatedAt = Date::fromReferenceSeconds(42)};
  const ChunkRow chunk = ChunkRow::fromLegacy(turn, "meeting");
  EXPECT_EQ(chunk.id, "t1");
  EXPECT_EQ(chunk.schemaVersion, 0);
  EXPECT_EQ(chunk.documentID, "doc_1");
  EXPECT_EQ(chunk.docKind, "meeting");
  EXPECT_EQ(chunk.sourceHash, "");
  EXPECT_EQ(chunk.idx, 4);
  EXPECT_EQ(chunk.text, "We ship Friday.");
  EXPECT_EQ(chunk.indexText, turn.contextText);
  EXPECT_EQ(chunk.contextText, turn.contextText);
  EXPECT_TRUE(chunk.segmentIDs.empty());
  EXPECT_EQ(chunk.speakers, std::vector<std::string>{"Ana"});
  EXPECT_EQ(chunk.tsStart, 1.5);
  EXPECT_EQ(chunk.tsEnd, 3.0);
  EXPECT_EQ(chunk.embedding, turn.embedding);
  EXPECT_EQ(chunk.embVersion, "contextual-1");
  EXPECT_EQ(chunk.embDim, 3);
  EXPECT_EQ(chunk.docCreatedAt, Date::fromReferenceSeconds(42));
  EXPECT_EQ(chunk.speaker(), "Ana");
}

TEST(ChunkRow, FromLegacyTurnWithoutSpeakerOrEmbedding) {
  const ChunkRow chunk =
      ChunkRow::fromLegacy(TurnRow{.id = "t2", .documentID = "doc_1", .text = "x", .contextText = "y"}, "");
  EXPECT_TRUE(chunk.speakers.empty());
  EXPECT_EQ(chunk.speaker(), std::nullopt);
  EXPECT_EQ(chunk.embedding, std::nullopt);
  EXPECT_EQ(chunk.embDim, 0);
  EXPECT_EQ(chunk.docKind, "");
}

TEST(ChunkRow, SegmentEndsAreTheFirstAndLastIDs) {
  ChunkRow chunk;
  EXPECT_EQ(chunk.firstSegmentID(), std::nullopt);
  EXPECT_EQ(chunk.lastSegmentID(), std::nullopt);
  chunk.segmentIDs = {"seg_a", "seg_b", "seg_c"};
  EXPECT_EQ(chunk.firstSegmentID(), "seg_a");
  EXPECT_EQ(chunk.lastSegmentID(), "seg_c");
}

TEST(FtsExpression, QuotesEveryTermAndJoinsWithOr) {
  EXPECT_EQ(fts::quotedTerm("budget"), "\"budget\"");
  EXPECT_EQ(fts::quotedTerm("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(fts::anyOf({"decide", "budget", "lisbon"}), "\"decide\" OR \"budget\" OR \"lisbon\"");
  EXPECT_EQ(fts::anyOf({}), std::nullopt);
}

}  // namespace
}  // namespace tessary
