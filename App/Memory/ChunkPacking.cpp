#include "App/Memory/ChunkPacking.h"

#include <openssl/evp.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "Core/Text/Text.h"

namespace tessary::memory::chunking {
namespace {

std::size_t wordCount(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (!out.empty()) out.push_back(' ');
    out += words[i];
  }
  return out;
}

bool hasSpeaker(const Draft& draft, const Unit& unit) {
  if (unit.speaker) return std::find(draft.speakers.begin(), draft.speakers.end(), *unit.speaker) != draft.speakers.end();
  return draft.speakers.empty();
}

void addSpeaker(std::vector<std::string>& speakers, const std::string& speaker) {
  if (std::find(speakers.begin(), speakers.end(), speaker) == speakers.end()) speakers.push_back(speaker);
}

Draft open(const Unit& unit, std::string text) {
  Draft d;
  d.segmentIDs = {unit.segmentID};
  if (unit.speaker) d.speakers = {*unit.speaker};
  d.text = std::move(text);
  d.tsStart = unit.tsStart;
  d.tsEnd = unit.tsEnd;
  return d;
}

// Sentences by ICU's sentence segmentation in the user's locale.
std::vector<std::string> sentences(std::string_view text) {
  std::vector<std::string> out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createSentenceInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return out;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    std::string s;
    u.tempSubStringBetween(start, end).toUTF8String(s);
    const auto first = s.find_first_not_of(" \t");
    if (first != std::string::npos) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

std::size_t estimateTokens(std::string_view text) {
  const auto byWords = static_cast<std::size_t>(static_cast<double>(wordCount(text)) * 1.35);
  const auto byCharacters = text::graphemeCount(text) / 4;
  return std::max(byWords, byCharacters);
}

std::vector<Draft> pack(const std::vector<Unit>& units) {
  std::vector<Draft> drafts;
  std::optional<Draft> current;
  for (const auto& unit : units) {
    std::string t = text::trimmingWhitespaceAndNewlines(unit.text);
    if (t.empty()) continue;
    const auto size = estimateTokens(t);
    if (size <= kMaxTokens) {
      if (!current) {
        current = open(unit, std::move(t));
        continue;
      }
      const auto open = estimateTokens(current->text);
      if (open + size <= kTargetTokens && (open < kMinTokens || hasSpeaker(*current, unit))) {
        current->segmentIDs.push_back(unit.segmentID);
        if (unit.speaker) addSpeaker(current->speakers, *unit.speaker);
        current->text += " " + t;
        if (unit.tsEnd) current->tsEnd = unit.tsEnd;
      } else {
        drafts.push_back(std::move(*current));
        current = chunking::open(unit, std::move(t));
      }
      continue;
    }
    if (current) drafts.push_back(std::move(*current));
    current.reset();
    for (auto& piece : splitOversized(t)) drafts.push_back(chunking::open(unit, std::move(piece)));
  }
  if (current) drafts.push_back(std::move(*current));

  if (drafts.size() >= 2) {
    const auto last = estimateTokens(drafts.back().text);
    const auto before = estimateTokens(drafts[drafts.size() - 2].text);
    if (last < kMinTokens && last + before <= kMaxTokens) {
      Draft tailDraft = std::move(drafts.back());
      drafts.pop_back();
      Draft& into = drafts.back();
      into.segmentIDs.insert(into.segmentIDs.end(), tailDraft.segmentIDs.begin(), tailDraft.segmentIDs.end());
      for (const auto& s : tailDraft.speakers) addSpeaker(into.speakers, s);
      into.text += " " + tailDraft.text;
      if (tailDraft.tsEnd) into.tsEnd = tailDraft.tsEnd;
    }
  }
  return drafts;
}

std::vector<std::string> splitOversized(std::string_view text) {
  auto list = sentences(text);
  if (list.empty()) list = splitAtSpaces(text);
  std::vector<std::string> output;
  std::string current;
  for (const auto& s : list) {
    std::string t = text::trimmingWhitespaceAndNewlines(s);
    if (t.empty()) continue;
    if (estimateTokens(t) <= kMaxTokens) {
      if (current.empty()) {
        current = std::move(t);
      } else if (estimateTokens(current) + estimateTokens(t) > kTargetTokens) {
        output.push_back(std::move(current));
        current = std::move(t);
      } else {
        current += " " + t;
      }
      continue;
    }
    if (!current.empty()) output.push_back(std::move(current));
    current.clear();
    auto pieces = splitAtSpaces(t);
    if (pieces.size() == 1) {
      pieces.clear();
      const auto total = text::graphemeCount(t);
      for (std::size_t at = 0; at < total; at += kSliceCharacters) pieces.push_back(text::graphemeSlice(t, at, kSliceCharacters));
    }
    std::vector<std::string> buffer;
    for (auto& piece : pieces) {
      buffer.push_back(std::move(piece));
      if (estimateTokens(joined(buffer)) >= kTargetTokens) {
        output.push_back(joined(buffer));
        buffer.clear();
      }
    }
    if (!buffer.empty()) current = joined(buffer);
  }
  if (!current.empty()) output.push_back(std::move(current));
  if (output.empty()) return {std::string(text)};
  return output;
}

std::string tail(std::string_view text) {
  const auto words = splitAtSpaces(text);
  std::size_t from = words.size();
  while (from > 0) {
    --from;
    if (estimateTokens(joined(words, from)) >= kTailTokens) break;
  }
  return joined(words, from);
}

std::string sourceHash(std::string_view title, const std::optional<std::string>& summary,
                       const std::vector<Segment>& segments) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  const auto update = [&](std::string_view s) { EVP_DigestUpdate(ctx.get(), s.data(), s.size()); };
  update("v" + std::to_string(kSchemaVersion) + "|");
  update(title);
  update("|");
  if (summary) update(*summary);
  for (const auto& segment : segments) {
    update(segment.id.rawValue() + "|" + std::to_string(segment.idx) + "|" + segment.speaker.value_or("") + "|");
    update(segment.text);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xf]);
  }
  return hex;
}

void orderForChunking(std::vector<Segment>& segments) {
  std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
    if (a.idx != b.idx) return a.idx < b.idx;
    return a.tsStart.value_or(0) < b.tsStart.value_or(0);
  });
}

}  // namespace tessary::memory::chunking
