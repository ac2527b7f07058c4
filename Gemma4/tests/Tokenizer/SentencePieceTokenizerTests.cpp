#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Gemma4/Tokenizer/SentencePieceTokenizer.h"
#include "SentencePieceModelWriter.h"

namespace tessary::gemma4 {
namespace {

using Ids = std::vector<std::int64_t>;
using test::ModelSpec;
using test::modelWith;
using test::serialized;

constexpr std::int64_t kEos = 1, kBos = 2, kUnk = 3, kStartOfTurn = 4, kDoubleSpace = 5;
constexpr std::int64_t byteId(unsigned char b) {
  return 6 + b;
}

SentencePieceTokenizer tokenizerFor(const ModelSpec& spec) {
  // Through the file format, so the reader is part of every case.
  return SentencePieceTokenizer(SentencePieceModel::parse(serialized(spec)));
}

// BPE with byte fallback: no dummy prefix, spaces kept as written.
class BpeTokenizer : public testing::Test {
 protected:
  static ModelSpec spec() {
    ModelSpec s = modelWith({{"h", -20},
                             {"e", -20},
                             {"l", -20},
                             {"o", -20},
                             {"w", -20},
                             {"r", -20},
                             {"\xE2\x96\x81", -20},
                             {"el", -0.5f},
                             {"he", -1},
                             {"ll", -2},
                             {"wo", -1},
                             {"or", -3}},
                            true);
    s.pieces.push_back({"wor", -0.1f, PieceType::unused});
    return s;
  }
  const SentencePieceTokenizer tok = tokenizerFor(spec());
  std::int64_t id(const std::string& piece) const { return *tok.pieceToId(piece); }
};

TEST_F(BpeTokenizer, MergesByScoreNotByPosition) {
  // "el" outscores "he", so it merges first and "he" never forms.
  EXPECT_EQ(tok.encode("hello", false), (Ids{id("h"), id("el"), id("l"), id("o")}));
  // Equal scores: the leftmost pair merges first.
  EXPECT_EQ(tok.encode("lll", false), (Ids{id("ll"), id("l")}));
  // "wor" is unused: merges may pass through it, but it is split back into what formed it.
  EXPECT_EQ(tok.encode("wor", false), (Ids{id("wo"), id("r")}));
  EXPECT_EQ(tok.encode("h e", false), (Ids{id("h"), id("\xE2\x96\x81"), id("e")}));
}

TEST_F(BpeTokenizer, ByteFallbackSpecialPiecesAndBos) {
  EXPECT_EQ(tok.encode("h\xC3\xA9", false), (Ids{id("h"), byteId(0xC3), byteId(0xA9)}));
  // A malformed UTF-8 byte stands alone.
  EXPECT_EQ(tok.encode("\xFFo", false), (Ids{byteId(0xFF), id("o")}));
  // Control and user-defined pieces in the text are single ids; user-defined
  // ones are also found after spaces become "▁".
  EXPECT_EQ(tok.encode("<start_of_turn>he<eos>", true), (Ids{kBos, kStartOfTurn, id("he"), kEos}));
  EXPECT_EQ(tok.encode("h  e", false), (Ids{id("h"), kDoubleSpace, id("e")}));
  // A byte piece's name in the text is ordinary text.
  EXPECT_EQ(tok.encode("<0x41>", false).size(), 6u);
  EXPECT_EQ(tok.bosId(), kBos);
  EXPECT_EQ(tok.eosId(), kEos);
  EXPECT_EQ(tok.unknownId(), kUnk);
  EXPECT_EQ(tok.vocabularySize(), 6 + 256 + 13);
  EXPECT_EQ(tok.idToPiece(kStartOfTurn), "<start_of_turn>");
  EXPECT_EQ(tok.idToPiece(9999), std::nullopt);
  EXPECT_EQ(tok.pieceToId("<0x41>"), byteId(0x41));
  EXPECT_EQ(tok.pieceToId("zz"), std::nullopt);

  const Ids ids{kBos,         kStartOfTurn, id("h"), id("el"), kDoubleSpace,
                byteId(0xC3), byteId(0xA9), kUnk,    kEos,     9999};
  EXPECT_EQ(tok.decode(ids, false), "<bos><start_of_turn>hel  \xC3\xA9<unk><eos>");
  EXPECT_EQ(tok.decode(ids, true), "<start_of_turn>hel  \xC3\xA9");
}

TEST_F(BpeTokenizer, AnyBytesRoundTrip) {
  std::vector<std::string> texts{"",
                                 "hello world",
                                 "  lead and trail  ",
                                 "tab\tnew\nline",
                                 "\xF0\x9F\x98\x80 emoji",
                                 "\xC3",
                                 "<start_of_turn>user\nhi<eos>",
                                 "wor word worry"};
  std::mt19937 random(7);
  for (int i = 0; i < 50; ++i) {
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    texts.push_back(bytes);
  }
  for (const std::string& text : texts) EXPECT_EQ(tok.decode(tok.encode(text, false), false), text) << text;
}

TEST(BpeWithoutByteFallback, UnknownPiecesBecomeUnk) {
  const SentencePieceTokenizer tok = tokenizerFor(modelWith({{"h", -1}, {"i", -1}}, false));
  EXPECT_EQ(tok.encode("hzi\xC3\xA9", false), (Ids{6, kUnk, 7, kUnk}));
}

// Unigram with the SentencePiece defaults: a dummy "▁" prefix, extra spaces removed.
class UnigramTokenizer : public testing::Test {
 protected:
  static ModelSpec spec(bool bytes) {
    ModelSpec s = modelWith({{"\xE2\x96\x81", -3},
                             {"h", -4},
                             {"e", -4},
                             {"l", -4},
                             {"o", -4},
                             {"\xE2\x96\x81he", -2},
                             {"llo", -2},
                             {"\xE2\x96\x81hell", -3}},
                            bytes);
    s.modelType = 1;
    s.addDummyPrefix = true;
    s.removeExtraWhitespaces = true;
    return s;
  }
  const SentencePieceTokenizer tok = tokenizerFor(spec(false));
  std::int64_t id(const std::string& piece) const { return *tok.pieceToId(piece); }
};

TEST_F(UnigramTokenizer, PicksTheBestScoringSegmentation) {
  // "▁he"+"llo" (-4) beats "▁hell"+"o" (-7) and single characters.
  const Ids hello{id("\xE2\x96\x81he"), id("llo")};
  EXPECT_EQ(tok.encode("hello", false), hello);
  EXPECT_EQ(tok.encode("  hello   hello ", false), (Ids{hello[0], hello[1], hello[0], hello[1]}));
  EXPECT_EQ(tok.encode("hell", false), (Ids{id("\xE2\x96\x81hell")}));
  // Adjacent unknown characters share one unknown id.
  EXPECT_EQ(tok.encode("hezzo", false), (Ids{id("\xE2\x96\x81he"), kUnk, id("o")}));
  EXPECT_EQ(tok.encode("", true), (Ids{kBos}));
  // The dummy prefix is dropped again on decoding.
  EXPECT_EQ(tok.decode(tok.encode("hello hello", true), false), "<bos>hello hello");
  EXPECT_EQ(tok.decode(tok.encode("hello hello", true), true), "hello hello");
}

TEST_F(UnigramTokenizer, ByteFallbackForUncoveredCharacters) {
  const SentencePieceTokenizer bytes = tokenizerFor(spec(true));
  const auto p = [&](const std::string& piece) { return *bytes.pieceToId(piece); };
  EXPECT_EQ(bytes.encode("h\xC3\xA9", false), (Ids{p("\xE2\x96\x81"), p("h"), byteId(0xC3), byteId(0xA9)}));
  EXPECT_EQ(bytes.decode(bytes.encode("h\xC3\xA9 hello", false), false), "h\xC3\xA9 hello");
}

}  // namespace
}  // namespace tessary::gemma4
