#include "App/LiveMeeting/Assist/AssistWindows.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "Core/Text/Text.h"

namespace tessary::live {
namespace {

std::vector<std::string> splitOnSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t space = text.find(' ', start);
    const std::size_t end = space == std::string::npos ? text.size() : space;
    if (end > start) words.push_back(text.substr(start, end - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace

AssistWindows::Plan AssistWindows::plan(std::int64_t recorded, std::int64_t incorporated, std::int64_t window,
                                        std::int64_t overlap, std::int64_t minimumTail) {
  Plan result;
  std::int64_t position = std::min(std::max<std::int64_t>(recorded, 0), std::max<std::int64_t>(incorporated, 0));
  while (recorded - position >= window) {
    const std::int64_t start = std::max<std::int64_t>(position - overlap, 0);
    const std::int64_t end = std::min(start + window, recorded);
    if (end <= position) break;
    result.completed.push_back({start, end});
    position = end;
  }
  if (recorded - position >= minimumTail) result.tail = Range{std::max<std::int64_t>(position - overlap, 0), recorded};
  result.mark = position;
  return result;
}

std::string normalizedWord(const std::string& word) {
  const std::string lower = text::lowercased(word);
  std::string kept;
  std::int32_t offset = 0;
  const auto length = static_cast<std::int32_t>(lower.size());
  while (offset < length) {
    const std::int32_t begin = offset;
    UChar32 c;
    U8_NEXT(lower.data(), offset, length, c);
    if (c >= 0 && (u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK))) kept.append(lower, begin, offset - begin);
  }
  return kept;
}

std::string trimOverlap(const std::string& text, const std::string& previous, std::size_t maxWords) {
  const std::size_t characters = text::graphemeCount(previous);
  const std::string tailText =
      characters > 4000 ? text::graphemeSlice(previous, characters - 4000, 4000) : previous;
  const auto tailWords = splitOnSpaces(tailText);
  const auto newWords = splitOnSpaces(text);
  if (tailWords.empty() || newWords.empty()) return text;
  std::vector<std::string> tailNormal, newNormal;
  for (const auto& word : tailWords) tailNormal.push_back(normalizedWord(word));
  for (const auto& word : newWords) newNormal.push_back(normalizedWord(word));
  const std::size_t n = std::min({maxWords, tailWords.size(), newWords.size()});
  for (std::size_t j = n; j >= 1; --j) {
    if (std::equal(tailNormal.end() - static_cast<std::ptrdiff_t>(j), tailNormal.end(), newNormal.begin())) {
      return joined(newWords, j);
    }
  }
  return text;
}

std::string previousText(const std::vector<LiveTranscript::Utterance>& committed) {
  const std::size_t from = committed.size() > 64 ? committed.size() - 64 : 0;
  std::string text;
  for (std::size_t i = from; i < committed.size(); ++i) {
    if (i > from) text += ' ';
    text += committed[i].text;
  }
  return text;
}

std::vector<LiveTranscript::Utterance> placeUtterances(const std::vector<LiveTranscript::Utterance>& utterances,
                                                       const std::string& previous, double offsetSeconds) {
  std::vector<LiveTranscript::Utterance> kept;
  for (const auto& utterance : utterances) {
    std::string trimmed = text::trimmingWhitespaceAndNewlines(utterance.text);
    if (!trimmed.empty()) kept.push_back({utterance.start, std::move(trimmed)});
  }
  if (kept.empty()) return {};
  std::vector<std::string> texts;
  for (const auto& utterance : kept) texts.push_back(utterance.text);
  const std::string all = joined(texts);
  const std::string trimmed = trimOverlap(all, previous, 60);
  std::vector<LiveTranscript::Utterance> placed;
  if (trimmed == all) {
    for (auto& utterance : kept) placed.push_back({utterance.start + offsetSeconds, std::move(utterance.text)});
    return placed;
  }
  if (trimmed.empty()) return {};
  std::size_t drop = splitOnSpaces(all).size() - splitOnSpaces(trimmed).size();
  for (auto& utterance : kept) {
    if (drop > 0) {
      const auto words = splitOnSpaces(utterance.text);
      if (words.size() <= drop) {
        drop -= words.size();
        continue;
      }
      utterance.text = joined(words, drop);
      drop = 0;
    }
    placed.push_back({utterance.start + offsetSeconds, std::move(utterance.text)});
  }
  return placed;
}

std::vector<InterleavedLine> interleaveChannels(const std::vector<ChunkSource>& order,
                                                const std::map<std::string, LiveTranscript::Channel>& channels) {
  struct Item {
    InterleavedLine line;
    std::size_t position;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto entry = channels.find(std::string(rawValue(order[i])));
    if (entry == channels.end()) continue;
    for (const auto* list : {&entry->second.committed, &entry->second.provisional}) {
      for (const auto& utterance : *list) {
        if (!utterance.text.empty()) items.push_back({{order[i], utterance.start, utterance.text}, i});
      }
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.line.start != b.line.start) return a.line.start < b.line.start;
    return a.position < b.position;
  });
  std::vector<InterleavedLine> lines;
  for (auto& item : items) lines.push_back(std::move(item.line));
  return lines;
}

std::string renderTranscript(const std::vector<InterleavedLine>& items,
                             const std::map<ChunkSource, std::string>& labels) {
  std::string result;
  std::optional<ChunkSource> speaker;
  for (const auto& item : items) {
    if (speaker == item.channel) {
      result += " " + item.text;
      continue;
    }
    if (!result.empty()) result += "\n";
    auto label = labels.find(item.channel);
    result += (label == labels.end() ? std::string("Speaker") : label->second) + ": " + item.text;
    speaker = item.channel;
  }
  if (!result.empty()) result += "\n";
  return result;
}

}  // namespace tessary::live
