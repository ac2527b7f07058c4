// The contents of a SentencePiece "tokenizer.model" file (a serialised
// ModelProto) that encoding and decoding need: the pieces with their scores
// and types, the segmentation algorithm, and the normaliser's whitespace
// rules. Read with our own wire-format reader, so no protobuf runtime is
// linked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

enum class PieceType : std::uint8_t {
  normal = 1,
  unknown = 2,
  control = 3,
  userDefined = 4,
  unused = 5,
  byte = 6
};

struct SentencePiece {
  std::string piece;
  float score = 0;
  PieceType type = PieceType::normal;
};

enum class SentencePieceAlgorithm : std::uint8_t { unigram = 1, bpe = 2 };

struct SentencePieceModel {
  std::vector<SentencePiece> pieces;  // index = token id
  SentencePieceAlgorithm algorithm = SentencePieceAlgorithm::unigram;
  bool byteFallback = false;
  std::string unknownPiece = "<unk>";
  std::string bosPiece = "<s>";
  std::string eosPiece = "</s>";
  std::string padPiece = "<pad>";
  bool addDummyPrefix = true;
  bool removeExtraWhitespaces = true;
  bool escapeWhitespaces = true;
  bool treatWhitespaceAsSuffix = false;
  // A character map (such as NFKC) the model was trained with; kept for
  // reference, not applied (see SentencePieceTokenizer).
  std::string precompiledCharsmap;

  // Parses the serialised ModelProto. Throws TessaryError::invalidInput for
  // malformed bytes, an empty vocabulary, a duplicate piece, an unknown piece
  // type, a non-finite score, no (or more than one) unknown piece, a byte
  // piece not named "<0xNN>", or byte fallback without all 256 byte pieces;
  // TessaryError::unsupported for a word or character model.
  // `source` names the input in error messages.
  static SentencePieceModel parse(std::string_view bytes, const std::string& source = "tokenizer.model");
  // The file at `path`; errors name the path.
  static SentencePieceModel read(const std::filesystem::path& path);
};

// "<0x41>" for 0x41: the name of a byte-fallback piece.
std::string bytePieceName(std::uint8_t byte);

}  // namespace tessary::gemma4
