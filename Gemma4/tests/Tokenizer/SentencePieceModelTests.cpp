#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Tokenizer/ProtobufWire.h"
#include "Gemma4/Tokenizer/SentencePieceModel.h"
#include "SentencePieceModelWriter.h"

namespace tessary::gemma4 {
namespace {

using test::ModelSpec;
using test::modelWith;
using test::ProtoWriter;
using test::serialized;

TEST(ProtobufWire, ReadsEveryWireTypeAndSignExtendedInt32) {
  ProtoWriter w;
  w.int32Field(1, -1);
  w.key(2, 1);
  w.bytes.append("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  w.bytesField(3, "abc");
  w.floatField(4, 2.5f);
  w.int32Field(536870911, 7);  // the highest field number

  protobuf::WireReader reader(w.bytes);
  protobuf::Field f;
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(f.asInt32(), -1);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(f.type, protobuf::WireType::fixed64);
  EXPECT_EQ(f.fixed, 0x0807060504030201u);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(f.asBytes(), "abc");
  EXPECT_THROW(f.asFloat(), TessaryError);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(f.asFloat(), 2.5f);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(f.number, 536870911u);
  EXPECT_FALSE(reader.next(f));
}

TEST(SentencePieceModel, ReadsPiecesSpecsAndSkipsUnknownFields) {
  ModelSpec spec = modelWith({{"a", -1.5f}, {"b", -2}}, true);
  spec.modelType = 1;
  spec.addDummyPrefix = true;
  std::string bytes = serialized(spec);
  ProtoWriter extra;  // fields a newer writer might add
  extra.key(99, 1);
  extra.bytes.append(8, '\0');
  extra.bytesField(100, "future");
  extra.floatField(101, 1.0f);
  bytes += extra.bytes;

  const SentencePieceModel model = SentencePieceModel::parse(bytes);
  ASSERT_EQ(model.pieces.size(), 6u + 256u + 2u);
  EXPECT_EQ(model.pieces[3].type, PieceType::unknown);
  EXPECT_EQ(model.pieces[4].piece, "<start_of_turn>");
  EXPECT_EQ(model.pieces[4].type, PieceType::userDefined);
  EXPECT_EQ(model.pieces[6].piece, "<0x00>");
  EXPECT_EQ(model.pieces[6].type, PieceType::byte);
  EXPECT_EQ(model.pieces[262].piece, "a");
  EXPECT_EQ(model.pieces[262].score, -1.5f);
  EXPECT_EQ(model.pieces[262].type, PieceType::normal);
  EXPECT_EQ(model.algorithm, SentencePieceAlgorithm::unigram);
  EXPECT_TRUE(model.byteFallback);
  EXPECT_TRUE(model.addDummyPrefix);
  EXPECT_FALSE(model.removeExtraWhitespaces);
  EXPECT_TRUE(model.escapeWhitespaces);
  EXPECT_EQ(model.bosPiece, "<bos>");
  EXPECT_EQ(model.eosPiece, "<eos>");
}

// A model file with one piece entry replaced by `piece` (already serialised).
std::string withPiece(const std::string& piece) {
  ProtoWriter w;
  w.bytes = serialized(modelWith({{"a", 0}}, false));
  w.bytesField(1, piece);
  return w.bytes;
}

std::string pieceBytes(const std::string& text, float score, int type) {
  ProtoWriter p;
  p.bytesField(1, text);
  p.floatField(2, score);
  p.int32Field(3, type);
  return p.bytes;
}

TEST(SentencePieceModel, RefusesMalformedFiles) {
  ModelSpec noUnknown = modelWith({{"a", 0}}, false);
  noUnknown.pieces.erase(noUnknown.pieces.begin() + 3);
  ModelSpec missingByte = modelWith({{"a", 0}}, true);
  missingByte.pieces.erase(missingByte.pieces.begin() + 100);
  ModelSpec misnamedByte = modelWith({{"a", 0}}, false);
  misnamedByte.pieces.push_back({"<0xzz>", 0, PieceType::byte});
  ModelSpec lowerCaseByte = modelWith({{"a", 0}}, false);
  lowerCaseByte.pieces.push_back({"<0xab>", 0, PieceType::byte});
  const std::string good = serialized(modelWith({{"a", 0}}, false));

  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty file", "", "no pieces"},
      {"truncated varint", "\x0A", "truncated varint"},
      {"length past the end",
       std::string("\x0A\x05"
                   "ab"),
       "length beyond the end"},
      {"cut short", good.substr(0, good.size() - 3), "malformed"},
      {"group wire type", "\x0B", "wire type 3"},
      {"field number zero", std::string("\x02\x00", 2), "field number"},
      {"eleven-byte varint", std::string("\x08") + std::string(10, '\xFF') + "\x01", "varint"},
      {"pieces as a varint", "\x08\x01", "not length-delimited"},
      {"unknown piece type", withPiece(pieceBytes("x", 0, 9)), "unknown type 9"},
      {"duplicate piece", withPiece(pieceBytes("a", 0, 1)), "defined twice"},
      {"empty piece", withPiece(pieceBytes("", 0, 1)), "is empty"},
      {"nan score", withPiece(pieceBytes("x", std::nanf(""), 1)), "not finite"},
      {"infinite score", withPiece(pieceBytes("x", std::numeric_limits<float>::infinity(), 1)), "not finite"},
      {"no unknown piece", serialized(noUnknown), "one unknown piece"},
      {"two unknown pieces", withPiece(pieceBytes("<unk2>", 0, 2)), "one unknown piece"},
      {"byte fallback without all bytes", serialized(missingByte), "256 byte pieces"},
      {"misnamed byte piece", serialized(misnamedByte), "<0xNN>"},
      {"lower-case byte piece", serialized(lowerCaseByte), "<0xNN>"},
  };
  for (const auto& c : cases) {
    try {
      SentencePieceModel::parse(c.bytes, "m/tokenizer.model");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const TessaryError& e) {
      EXPECT_EQ(e.kind(), TessaryError::Case::invalidInput) << c.name;
      EXPECT_EQ(e.message().rfind("m/tokenizer.model: ", 0), 0u) << c.name << ": " << e.message();
      EXPECT_NE(e.message().find(c.message), std::string::npos) << c.name << ": " << e.message();
    }
  }

  ModelSpec word = modelWith({{"a", 0}}, false);
  word.modelType = 3;
  try {
    SentencePieceModel::parse(serialized(word));
    ADD_FAILURE() << "word model accepted";
  } catch (const TessaryError& e) {
    EXPECT_EQ(e.kind(), TessaryError::Case::unsupported);
  }
}

}  // namespace
}  // namespace tessary::gemma4
