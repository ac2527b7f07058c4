#include "Transcription/Transcribers/SegmentBuilders.h"

#include <utility>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary {

namespace {

const text::Regex& languageTag() {
  static const text::Regex regex(R"(\s*<[a-z]{2}-[A-Z]{2}>\s*)");
  return regex;
}

std::string withoutLanguageTags(std::string_view text) {
  return languageTag().replacingAll(text, " ");
}

std::string joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += ' ';
    result += text;
  }
  return result;
}

}  // namespace

std::vector<Segment> segmentsFromWords(std::span<const TimedWord> words, const DocumentID& documentID) {
  std::vector<Segment> segments;
  std::vector<Word> group;

  const auto close = [&] {
    std::vector<std::string> texts;
    for (const Word& word : group) texts.push_back(word.text);
    std::string text = text::trimmingWhitespace(joined(texts));
    if (!text.empty()) {
      segments.push_back(Segment{SegmentID::make(), documentID, static_cast<std::int64_t>(segments.size()),
                                 SegmentSource::transcript, std::nullopt, group.front().start,
                                 group.back().end, std::move(text), std::move(group)});
    }
    group.clear();
  };

  for (const TimedWord& word : words) {
    std::string cleaned =
        text::trimmingWhitespace(text::trimmingWhitespaceAndNewlines(withoutLanguageTags(word.text)));
    if (cleaned.empty()) continue;
    if (!group.empty() && (word.start - group.back().end > 0.5 || word.end - group.front().start > 10))
      close();
    group.push_back(Word{std::move(cleaned), word.start, word.end});
  }
  if (!group.empty()) close();
  return segments;
}

std::vector<Segment> segmentsFromTexts(std::span<const std::string> texts, const DocumentID& documentID,
                                       double duration) {
  std::vector<std::string> kept;
  for (const std::string& text : texts) {
    std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
    if (!trimmed.empty()) kept.push_back(std::move(trimmed));
  }
  return {Segment{SegmentID::make(), documentID, 0, SegmentSource::transcript, std::nullopt, 0.0, duration,
                  joined(kept), std::nullopt}};
}

std::string cleanTranscript(std::string_view text) {
  return text::trimmingWhitespaceAndNewlines(withoutLanguageTags(text));
}

}  // namespace tessary
