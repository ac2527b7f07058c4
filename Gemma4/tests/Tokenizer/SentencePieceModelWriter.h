// Writes small SentencePiece "tokenizer.model" files for tests, with a
// protocol buffer writer of its own so the reader is checked against an
// independent encoder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Tokenizer/SentencePieceModel.h"

namespace tessary::gemma4::test {

class ProtoWriter {
 public:
  void varint(std::uint64_t value) {
    while (value >= 0x80) {
      bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    bytes.push_back(static_cast<char>(value));
  }
  void key(std::uint32_t field, int wireType) { varint((static_cast<std::uint64_t>(field) << 3) | wireType); }
  // int32 fields carry negative numbers sign-extended to 64 bits.
  void int32Field(std::uint32_t field, std::int32_t value) {
    key(field, 0);
    varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
  }
  void bytesField(std::uint32_t field, std::string_view payload) {
    key(field, 2);
    varint(payload.size());
    bytes.append(payload);
  }
  void floatField(std::uint32_t field, float value) {
    key(field, 5);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }

  std::string bytes;
};

struct ModelSpec {
  std::vector<SentencePiece> pieces;
  int modelType = 2;  // 1 unigram, 2 BPE
  bool byteFallback = false;
  bool addDummyPrefix = false;
  bool removeExtraWhitespaces = false;
  std::string bosPiece = "<bos>";
  std::string eosPiece = "<eos>";
};

inline std::string serialized(const ModelSpec& spec) {
  ProtoWriter model;
  for (const SentencePiece& piece : spec.pieces) {
    ProtoWriter p;
    p.bytesField(1, piece.piece);
    p.floatField(2, piece.score);
    if (piece.type != PieceType::normal) p.int32Field(3, static_cast<int>(piece.type));
    model.bytesField(1, p.bytes);
  }
  ProtoWriter trainer;
  trainer.int32Field(3, spec.modelType);
  trainer.int32Field(4, static_cast<std::int32_t>(spec.pieces.size()));  // vocab_size: read past
  trainer.int32Field(43, -1);                                            // pad_id: a negative int32
  trainer.int32Field(35, spec.byteFallback);
  trainer.bytesField(46, spec.bosPiece);
  trainer.bytesField(47, spec.eosPiece);
  model.bytesField(2, trainer.bytes);
  ProtoWriter normalizer;
  normalizer.bytesField(1, "identity");
  normalizer.int32Field(3, spec.addDummyPrefix);
  normalizer.int32Field(4, spec.removeExtraWhitespaces);
  normalizer.int32Field(5, 1);
  model.bytesField(3, normalizer.bytes);
  return model.bytes;
}

// Control and unknown pieces, "<start_of_turn>", then the 256 byte pieces when
// `bytes`, then `normal` (piece, score) in order. Ids: <pad> 0, <eos> 1, <bos> 2,
// <unk> 3, <start_of_turn> 4, "▁▁" (user-defined) 5, bytes from 6.
inline ModelSpec modelWith(const std::vector<std::pair<std::string, float>>& normal, bool bytes) {
  ModelSpec spec;
  spec.byteFallback = bytes;
  spec.pieces = {{"<pad>", 0, PieceType::control},
                 {"<eos>", 0, PieceType::control},
                 {"<bos>", 0, PieceType::control},
                 {"<unk>", 0, PieceType::unknown},
                 {"<start_of_turn>", 0, PieceType::userDefined},
                 {"\xE2\x96\x81\xE2\x96\x81", 0, PieceType::userDefined}};
  if (bytes) {
    for (int b = 0; b < 256; ++b)
      spec.pieces.push_back({bytePieceName(static_cast<std::uint8_t>(b)), 0, PieceType::byte});
  }
  for (const auto& [piece, score] : normal) spec.pieces.push_back({piece, score, PieceType::normal});
  return spec;
}

}  // namespace tessary::gemma4::test
