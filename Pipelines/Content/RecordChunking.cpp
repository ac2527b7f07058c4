#include "Pipelines/Content/RecordChunking.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Core/Text/Graphemes.h"
#include "Core/Text/Text.h"
#include "Pipelines/Content/WordCounts.h"

namespace tessary::longrecord {

namespace {

constexpr std::string_view kNotDiscussed = "Not discussed.";

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string joinedWords(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

std::vector<std::string_view> characters(std::string_view text) {
  const auto bounds = text::detail::graphemeBoundaries(text);
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    out.push_back(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
  }
  return out;
}

// Packs pieces with known word counts into windows, never splitting a piece.
class WindowPacker {
 public:
  explicit WindowPacker(std::int64_t maxWords) : maxWords_(maxWords) {}

  void add(std::string_view piece, std::int64_t words) {
    if (!current_.empty() && total_ + words > maxWords_) close();
    current_.emplace_back(piece);
    total_ += words;
  }

  std::vector<std::string> finish() {
    if (!current_.empty()) close();
    return std::move(windows_);
  }

 private:
  void close() {
    windows_.push_back(joined(current_, "\n"));
    current_.clear();
    total_ = 0;
  }

  std::int64_t maxWords_;
  std::vector<std::string> current_;
  std::int64_t total_ = 0;
  std::vector<std::string> windows_;
};

bool isHeadingLine(std::string_view line) {
  return text::trimmingWhitespace(line).starts_with('#');
}

// Removes "#" and white space from both ends.
std::string strippedHeading(std::string_view line) {
  std::string text(line);
  for (;;) {
    std::string trimmed = text::trimmingWhitespace(text);
    std::size_t first = trimmed.find_first_not_of('#');
    if (first == std::string::npos) return {};
    std::size_t last = trimmed.find_last_not_of('#');
    trimmed = trimmed.substr(first, last - first + 1);
    if (trimmed == text) return trimmed;
    text = std::move(trimmed);
  }
}

}  // namespace

std::vector<std::string> chunkLines(std::string_view text, std::int64_t maxWords) {
  WindowPacker packer(maxWords);
  for (const auto line : splitLines(text)) packer.add(line, spaceWordCount(line));
  auto windows = packer.finish();
  if (windows.empty()) windows.emplace_back(text);
  return windows;
}

std::string leadText(std::string_view window, std::int64_t words) {
  if (words < 1) return {};
  std::vector<std::string_view> lines;
  for (const auto line : splitLines(window)) {
    if (!line.empty() && !text::trimmingWhitespace(line).empty()) lines.push_back(line);
  }
  if (lines.empty()) return {};

  const std::int64_t lastWords = spaceWordCount(lines.back());
  if (lastWords > words) {
    const SpeakerLabelSplit split = splitSpeakerLabel(lines.back());
    const auto textWords = spaceWords(split.text);
    const std::size_t take = std::min(textWords.size(), static_cast<std::size_t>(words));
    std::string tail = joinedWords(textWords, textWords.size() - take, textWords.size());
    if (split.label) return *split.label + ": \u2026 " + tail;
    return tail;
  }

  std::size_t first = lines.size();
  std::int64_t total = 0;
  while (first > 0) {
    const std::int64_t lineWords = spaceWordCount(lines[first - 1]);
    if (total + lineWords > words) break;
    total += lineWords;
    --first;
  }
  std::vector<std::string> taken(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
  return joined(taken, "\n");
}

std::string cleanSection(std::string_view answer, std::string_view heading) {
  const auto lines = splitLines(answer);
  const std::string wanted = text::lowercased(heading);
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isHeadingLine(lines[i]) && text::lowercased(strippedHeading(lines[i])) == wanted) {
      found = i;
      break;
    }
  }
  std::vector<std::string> kept;
  if (found) {
    for (std::size_t i = *found + 1; i < lines.size() && !isHeadingLine(lines[i]); ++i)
      kept.emplace_back(lines[i]);
  } else {
    for (const auto line : lines) {
      if (!isHeadingLine(line)) kept.emplace_back(line);
    }
  }
  std::string cleaned = text::trimmingWhitespaceAndNewlines(joined(kept, "\n"));
  return cleaned.empty() ? std::string(kNotDiscussed) : cleaned;
}

SpeakerLabelSplit splitSpeakerLabel(std::string_view line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return {std::nullopt, std::string(line)};
  const std::string_view label = line.substr(0, colon);
  static constexpr std::array<std::string_view, 6> kRefused{".", "!", "?", "\"", "\u201C", "\u201D"};
  if (text::graphemeCount(label) > 40) return {std::nullopt, std::string(line)};
  for (const auto refused : kRefused) {
    if (label.find(refused) != std::string_view::npos) return {std::nullopt, std::string(line)};
  }
  return {std::string(label), std::string(line.substr(colon + 2))};
}

std::vector<std::string> splitSentences(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kEnds{".", "!", "?", "\u2026"};
  static constexpr std::array<std::string_view, 6> kClosers{"\"", "'", "\u201D", "\u2019", ")", "]"};
  const auto isOneOf = [](std::string_view c, const auto& set) {
    return std::find(set.begin(), set.end(), c) != set.end();
  };

  std::vector<std::string> sentences;
  std::string current;
  const auto keep = [&] {
    std::string trimmed = text::trimmingWhitespace(current);
    if (!trimmed.empty()) sentences.push_back(std::move(trimmed));
    current.clear();
  };
  const auto chars = characters(text);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    current += chars[i];
    if (!isOneOf(chars[i], kEnds)) continue;
    while (i + 1 < chars.size() && isOneOf(chars[i + 1], kClosers)) current += chars[++i];
    if (i + 1 == chars.size() || chars[i + 1] == " ") keep();
  }
  keep();
  return sentences;
}

std::vector<std::string> chunkTurns(std::string_view text, std::int64_t maxWords) {
  const std::int64_t limit = std::max<std::int64_t>(maxWords, 1);
  std::vector<std::pair<std::string, std::int64_t>> pieces;

  for (const auto rawLine : splitLines(text)) {
    if (rawLine.empty()) continue;
    std::string turn = text::trimmingWhitespace(rawLine);
    if (turn.empty()) continue;
    const std::int64_t turnWords = spaceWordCount(turn);
    if (turnWords <= limit) {
      pieces.emplace_back(std::move(turn), turnWords);
      continue;
    }

    const SpeakerLabelSplit split = splitSpeakerLabel(turn);
    const std::string prefix = split.label ? *split.label + ": " : std::string();
    const std::int64_t budget = std::max<std::int64_t>(limit - spaceWordCount(prefix), 1);
    std::vector<std::string> buffer;
    const auto addPiece = [&](std::string body) {
      std::string piece = prefix + body;
      const std::int64_t words = spaceWordCount(piece);
      pieces.emplace_back(std::move(piece), words);
    };
    const auto flush = [&] {
      if (buffer.empty()) return;
      std::vector<std::string_view> views(buffer.begin(), buffer.end());
      addPiece(joinedWords(views, 0, views.size()));
      buffer.clear();
    };
    for (const std::string& sentence : splitSentences(split.text)) {
      const auto words = spaceWords(sentence);
      const auto count = static_cast<std::int64_t>(words.size());
      if (count > budget) {
        flush();
        for (std::size_t start = 0; start < words.size(); start += static_cast<std::size_t>(budget)) {
          const std::size_t end = std::min(words.size(), start + static_cast<std::size_t>(budget));
          addPiece(joinedWords(words, start, end));
        }
        continue;
      }
      if (static_cast<std::int64_t>(buffer.size()) + count > budget) flush();
      buffer.insert(buffer.end(), words.begin(), words.end());
    }
    flush();
  }

  WindowPacker packer(limit);
  for (const auto& [piece, words] : pieces) packer.add(piece, words);
  return packer.finish();
}

}  // namespace tessary::longrecord
