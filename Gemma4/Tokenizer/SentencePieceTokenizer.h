// Encoding and decoding with a SentencePiece model: BPE (the highest-scored
// merge of adjacent pieces first) or unigram (the best-scoring segmentation
// by Viterbi), byte fallback to "<0xNN>" pieces, control and user-defined
// pieces matched whole in the text.
//
// Whitespace follows the model's normaliser flags; a precompiled character
// map (NFKC and the like) is not applied, so text is segmented as given.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Gemma4/Tokenizer/SentencePieceModel.h"

namespace tessary::gemma4 {

class SentencePieceTokenizer {
 public:
  explicit SentencePieceTokenizer(SentencePieceModel model);

  // The ids of `text`, after the beginning-of-sequence id when `addBos` and
  // the model has one. Never throws for any byte string: a piece that is
  // not in the vocabulary becomes byte pieces, else the unknown piece.
  std::vector<std::int64_t> encode(std::string_view text, bool addBos) const;
  // Control and unknown pieces are written as their piece text, or left
  // out with `skipSpecialTokens`; byte pieces become their bytes; ids
  // outside the vocabulary are skipped.
  std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const;

  std::optional<std::int64_t> pieceToId(std::string_view piece) const;
  std::optional<std::string> idToPiece(std::int64_t id) const;
  std::optional<std::int64_t> bosId() const { return bosId_; }
  std::optional<std::int64_t> eosId() const { return eosId_; }
  std::optional<std::int64_t> unknownId() const { return unknownId_; }
  std::int64_t vocabularySize() const { return static_cast<std::int64_t>(model_.pieces.size()); }
  const SentencePieceModel& model() const { return model_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using PieceMap = std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>>;

  // Pieces matched whole: longest first at each position.
  struct WholeMatcher {
    PieceMap pieces;
    std::vector<std::size_t> lengths;  // distinct byte lengths, longest first
    bool firstBytes[256] = {};
    void add(const std::string& piece, std::int32_t id);
    // The byte length and id of the longest piece at `at`, if any.
    std::optional<std::pair<std::size_t, std::int32_t>> match(std::string_view text, std::size_t at) const;
  };

  std::string normalized(std::string_view raw, bool atStart, bool atEnd) const;
  void encodeNormalized(std::string_view text, std::vector<std::int64_t>& ids) const;
  void encodeBpe(std::string_view text, std::vector<std::int64_t>& ids) const;
  void encodeUnigram(std::string_view text, std::vector<std::int64_t>& ids) const;
  // Bytes, else the unknown id, for a stretch no piece covers.
  void fallBack(std::string_view text, std::vector<std::int64_t>& ids) const;
  // The id of a piece the segmenters may emit (normal or user-defined).
  std::optional<std::int32_t> usablePiece(std::string_view piece) const;

  SentencePieceModel model_;
  PieceMap segmentable_;      // normal, user-defined and unused pieces
  PieceMap reserved_;         // control, unknown and byte pieces
  WholeMatcher inText_;       // control and user-defined pieces in the raw text
  WholeMatcher userDefined_;  // user-defined pieces in the normalised text
  std::int32_t byteIds_[256] = {};
  std::size_t longestPiece_ = 0;  // bytes
  float minimumScore_ = 0;
  std::optional<std::int64_t> bosId_;
  std::optional<std::int64_t> eosId_;
  std::optional<std::int64_t> unknownId_;
};

}  // namespace tessary::gemma4
