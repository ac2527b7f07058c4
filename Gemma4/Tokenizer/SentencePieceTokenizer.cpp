#include "Gemma4/Tokenizer/SentencePieceTokenizer.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>

namespace tessary::gemma4 {
namespace {

constexpr std::string_view kSpaceMark = "\xE2\x96\x81";  // "▁"
// Unigram: an unknown character costs this much below the lowest piece score.
constexpr float kUnknownPenalty = 10.0f;

// The byte length of the UTF-8 character at `at`; a malformed or truncated
// sequence counts as one byte, so every input segments.
std::size_t characterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 1 || at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::string replacedAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Calls `onText` for each stretch between whole matches and `onMatch` for each match.
template <typename Matcher, typename OnText, typename OnMatch>
void splitOnMatches(const Matcher& matcher, std::string_view text, OnText onText, OnMatch onMatch) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto found = matcher.match(text, at);
    if (!found) {
      ++at;
      continue;
    }
    onText(text.substr(start, at - start), start);
    onMatch(found->second);
    at += found->first;
    start = at;
  }
  onText(text.substr(start), start);
}

}  // namespace

void SentencePieceTokenizer::WholeMatcher::add(const std::string& piece, std::int32_t id) {
  pieces.emplace(piece, id);
  if (std::find(lengths.begin(), lengths.end(), piece.size()) == lengths.end()) {
    lengths.push_back(piece.size());
    std::sort(lengths.rbegin(), lengths.rend());
  }
  firstBytes[static_cast<unsigned char>(piece[0])] = true;
}

std::optional<std::pair<std::size_t, std::int32_t>> SentencePieceTokenizer::WholeMatcher::match(
    std::string_view text, std::size_t at) const {
  if (!firstBytes[static_cast<unsigned char>(text[at])]) return std::nullopt;
  for (std::size_t length : lengths) {
    if (length > text.size() - at) continue;
    const auto found = pieces.find(text.substr(at, length));
    if (found != pieces.end()) return std::make_pair(length, found->second);
  }
  return std::nullopt;
}

SentencePieceTokenizer::SentencePieceTokenizer(SentencePieceModel model) : model_(std::move(model)) {
  minimumScore_ = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < model_.pieces.size(); ++i) {
    const SentencePiece& piece = model_.pieces[i];
    const auto id = static_cast<std::int32_t>(i);
    switch (piece.type) {
      case PieceType::normal:
      case PieceType::userDefined:
      case PieceType::unused:
        segmentable_.emplace(piece.piece, id);
        break;
      case PieceType::control:
      case PieceType::unknown:
      case PieceType::byte:
        reserved_.emplace(piece.piece, id);
        break;
    }
    if (piece.type == PieceType::control || piece.type == PieceType::userDefined)
      inText_.add(piece.piece, id);
    if (piece.type == PieceType::userDefined) userDefined_.add(piece.piece, id);
    if (piece.type == PieceType::unknown) unknownId_ = id;
    if (piece.type == PieceType::byte) byteIds_[std::stoi(piece.piece.substr(3, 2), nullptr, 16)] = id;
    if (piece.type == PieceType::normal) {
      longestPiece_ = std::max(longestPiece_, piece.piece.size());
      minimumScore_ = std::min(minimumScore_, piece.score);
    }
  }
  if (minimumScore_ == std::numeric_limits<float>::max()) minimumScore_ = 0;
  bosId_ = pieceToId(model_.bosPiece);
  eosId_ = pieceToId(model_.eosPiece);
}

std::optional<std::int64_t> SentencePieceTokenizer::pieceToId(std::string_view piece) const {
  if (const auto found = segmentable_.find(piece); found != segmentable_.end()) return found->second;
  if (const auto found = reserved_.find(piece); found != reserved_.end()) return found->second;
  return std::nullopt;
}

std::optional<std::string> SentencePieceTokenizer::idToPiece(std::int64_t id) const {
  if (id < 0 || id >= vocabularySize()) return std::nullopt;
  return model_.pieces[static_cast<std::size_t>(id)].piece;
}

std::optional<std::int32_t> SentencePieceTokenizer::usablePiece(std::string_view piece) const {
  const auto found = segmentable_.find(piece);
  if (found == segmentable_.end() ||
      model_.pieces[static_cast<std::size_t>(found->second)].type == PieceType::unused) {
    return std::nullopt;
  }
  return found->second;
}

std::string SentencePieceTokenizer::normalized(std::string_view raw, bool atStart, bool atEnd) const {
  std::string text;
  if (model_.removeExtraWhitespaces) {
    // Runs of spaces become one; none at the start or end of the input.
    for (char c : raw) {
      if (c == ' ' && ((text.empty() && atStart) || (!text.empty() && text.back() == ' '))) continue;
      text.push_back(c);
    }
    if (atEnd && !text.empty() && text.back() == ' ') text.pop_back();
  } else {
    text = raw;
  }
  if (model_.addDummyPrefix && !text.empty()) {
    if (!model_.treatWhitespaceAsSuffix && atStart) text.insert(text.begin(), ' ');
    if (model_.treatWhitespaceAsSuffix && atEnd) text.push_back(' ');
  }
  return model_.escapeWhitespaces ? replacedAll(text, " ", kSpaceMark) : text;
}

std::vector<std::int64_t> SentencePieceTokenizer::encode(std::string_view text, bool addBos) const {
  std::vector<std::int64_t> ids;
  if (addBos && bosId_) ids.push_back(*bosId_);
  splitOnMatches(
      inText_, text,
      [&](std::string_view stretch, std::size_t start) {
        if (stretch.empty()) return;
        encodeNormalized(normalized(stretch, start == 0, start + stretch.size() == text.size()), ids);
      },
      [&](std::int32_t id) { ids.push_back(id); });
  return ids;
}

void SentencePieceTokenizer::encodeNormalized(std::string_view text, std::vector<std::int64_t>& ids) const {
  // User-defined pieces stay whole and never merge with their neighbours.
  splitOnMatches(
      userDefined_, text,
      [&](std::string_view stretch, std::size_t) {
        if (stretch.empty()) return;
        if (model_.algorithm == SentencePieceAlgorithm::bpe) {
          encodeBpe(stretch, ids);
        } else {
          encodeUnigram(stretch, ids);
        }
      },
      [&](std::int32_t id) { ids.push_back(id); });
}

void SentencePieceTokenizer::fallBack(std::string_view text, std::vector<std::int64_t>& ids) const {
  if (model_.byteFallback) {
    for (char c : text) ids.push_back(byteIds_[static_cast<unsigned char>(c)]);
  } else {
    ids.push_back(*unknownId_);
  }
}

void SentencePieceTokenizer::encodeBpe(std::string_view text, std::vector<std::int64_t>& ids) const {
  // Symbols are adjacent spans of `text` in a linked list; merging joins two.
  struct Symbol {
    std::size_t begin, end;
    std::ptrdiff_t prev, next;
  };
  struct Candidate {
    float score;
    std::ptrdiff_t left, right;
    std::size_t size;
    // The highest score first; among equals the leftmost pair.
    bool operator<(const Candidate& other) const {
      return score < other.score || (score == other.score && left > other.left);
    }
  };
  std::vector<Symbol> symbols;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = characterLength(text, at);
    const auto index = static_cast<std::ptrdiff_t>(symbols.size());
    symbols.push_back({at, at + length, index - 1, index + 1});
    at += length;
  }
  symbols.back().next = -1;

  std::priority_queue<Candidate> agenda;
  // Spans reached only through unused pieces, split back into their halves at the end.
  std::unordered_map<std::string_view, std::pair<std::string_view, std::string_view>> unusedMerges;
  auto span = [&](std::ptrdiff_t i) {
    const Symbol& s = symbols[static_cast<std::size_t>(i)];
    return text.substr(s.begin, s.end - s.begin);
  };
  auto consider = [&](std::ptrdiff_t left, std::ptrdiff_t right) {
    if (left < 0 || right < 0) return;
    const Symbol& l = symbols[static_cast<std::size_t>(left)];
    const Symbol& r = symbols[static_cast<std::size_t>(right)];
    const std::string_view joined = text.substr(l.begin, r.end - l.begin);
    const auto found = segmentable_.find(joined);
    if (found == segmentable_.end()) return;
    const SentencePiece& piece = model_.pieces[static_cast<std::size_t>(found->second)];
    agenda.push({piece.score, left, right, joined.size()});
    if (piece.type == PieceType::unused) unusedMerges[joined] = {span(left), span(right)};
  };
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
    consider(static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(i + 1));
  }
  while (!agenda.empty()) {
    const Candidate top = agenda.top();
    agenda.pop();
    Symbol& left = symbols[static_cast<std::size_t>(top.left)];
    // Stale when either side has merged since the pair was queued.
    if (left.next != top.right || left.end == left.begin) continue;
    Symbol& right = symbols[static_cast<std::size_t>(top.right)];
    if (right.end - left.begin != top.size) continue;
    left.end = right.end;
    left.next = right.next;
    right.begin = right.end;  // marks it merged away
    if (left.next >= 0) symbols[static_cast<std::size_t>(left.next)].prev = top.left;
    consider(left.prev, top.left);
    consider(top.left, left.next);
  }

  std::function<void(std::string_view)> emit = [&](std::string_view piece) {
    if (const auto id = usablePiece(piece)) {
      ids.push_back(*id);
    } else if (const auto halves = unusedMerges.find(piece); halves != unusedMerges.end()) {
      emit(halves->second.first);
      emit(halves->second.second);
    } else {
      fallBack(piece, ids);
    }
  };
  for (std::ptrdiff_t i = 0; i >= 0; i = symbols[static_cast<std::size_t>(i)].next) emit(span(i));
}

void SentencePieceTokenizer::encodeUnigram(std::string_view text, std::vector<std::int64_t>& ids) const {
  struct Best {
    float score = -std::numeric_limits<float>::infinity();
    std::size_t from = 0;
    std::int32_t id = -1;  // -1: an unknown character
  };
  std::vector<Best> best(text.size() + 1);
  best[0].score = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t first = characterLength(text, start);
    bool singleCharacterPiece = false;
    for (std::size_t end = start + first; end <= text.size() && end - start <= longestPiece_;) {
      const auto id = usablePiece(text.substr(start, end - start));
      if (id) {
        const float score = best[start].score + model_.pieces[static_cast<std::size_t>(*id)].score;
        if (score > best[end].score) best[end] = {score, start, *id};
        singleCharacterPiece = singleCharacterPiece || end == start + first;
      }
      if (end == text.size()) break;
      end += characterLength(text, end);
    }
    if (!singleCharacterPiece) {
      const float score = best[start].score + minimumScore_ - kUnknownPenalty;
      if (score > best[start + first].score) best[start + first] = {score, start, -1};
    }
    start += first;
  }
  std::vector<std::pair<std::size_t, std::size_t>> path;  // (start, index into best) from the end
  for (std::size_t end = text.size(); end > 0; end = best[end].from) path.emplace_back(best[end].from, end);
  std::reverse(path.begin(), path.end());
  // Adjacent unknown characters share one unknown id, as SentencePiece does.
  std::size_t unknownStart = std::string_view::npos;
  std::size_t unknownEnd = 0;
  auto flushUnknown = [&] {
    if (unknownStart == std::string_view::npos) return;
    fallBack(text.substr(unknownStart, unknownEnd - unknownStart), ids);
    unknownStart = std::string_view::npos;
  };
  for (const auto& [start, end] : path) {
    if (best[end].id >= 0) {
      flushUnknown();
      ids.push_back(best[end].id);
    } else {
      if (unknownStart == std::string_view::npos) unknownStart = start;
      unknownEnd = end;
    }
  }
  flushUnknown();
}

std::string SentencePieceTokenizer::decode(const std::vector<std::int64_t>& ids,
                                           bool skipSpecialTokens) const {
  std::string out;
  bool wroteText = false;  // the dummy prefix sits on the first piece of text
  std::size_t lastTextPieceEnd = std::string::npos;
  for (std::int64_t id : ids) {
    if (id < 0 || id >= vocabularySize()) continue;
    const SentencePiece& piece = model_.pieces[static_cast<std::size_t>(id)];
    switch (piece.type) {
      case PieceType::control:
      case PieceType::unknown:
        if (!skipSpecialTokens) out += piece.piece;
        break;
      case PieceType::byte:
        out.push_back(static_cast<char>(std::stoi(piece.piece.substr(3, 2), nullptr, 16)));
        wroteText = true;
        break;
      default: {
        std::string_view surface = piece.piece;
        if (!wroteText && model_.addDummyPrefix && !model_.treatWhitespaceAsSuffix &&
            startsWith(surface, kSpaceMark)) {
          surface.remove_prefix(kSpaceMark.size());
        }
        out += model_.escapeWhitespaces ? replacedAll(surface, kSpaceMark, " ") : std::string(surface);
        wroteText = true;
        lastTextPieceEnd = endsWith(piece.piece, kSpaceMark) ? out.size() : std::string::npos;
        break;
      }
    }
    if (piece.type != PieceType::normal && piece.type != PieceType::userDefined &&
        piece.type != PieceType::unused) {
      lastTextPieceEnd = std::string::npos;
    }
  }
  // With the dummy space written after the text, the last piece of text carries it.
  if (model_.addDummyPrefix && model_.treatWhitespaceAsSuffix && lastTextPieceEnd == out.size() &&
      model_.escapeWhitespaces) {
    out.pop_back();
  }
  return out;
}

}  // namespace tessary::gemma4
