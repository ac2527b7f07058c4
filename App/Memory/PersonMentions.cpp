#include "App/Memory/PersonMentions.h"

#include <algorithm>
#include <regex>
#include <set>

#include "App/Memory/Orderings.h"
#include "App/Memory/QuestionWords.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/NameFolding.h"

namespace tessary::memory {
namespace {

bool isGenericSpeakerLabel(const std::string& label) {
  static const std::regex generic("^Speaker [0-9]+$");
  return std::regex_match(label, generic);
}

}  // namespace

std::vector<std::string> foldedTokens(std::string_view text) {
  return questionTokens(foldedForComparison(text, currentLocaleID()));
}

bool segmentMentions(const std::vector<std::string>& names, const Segment& segment) {
  const std::string label = text::trimmingWhitespace(segment.speaker.value_or(""));
  const std::vector<std::string> speakerTokens = isGenericSpeakerLabel(label) ? std::vector<std::string>{}
                                                                              : foldedTokens(label);
  const std::vector<std::string> words = foldedTokens(segment.text);
  const std::set<std::string> textTokens(words.begin(), words.end());
  return std::ranges::any_of(names, [&](const std::string& name) {
    const std::vector<std::string> tokens = foldedTokens(text::trimmingWhitespace(name));
    if (tokens.empty()) return false;
    if (!speakerTokens.empty() && speakerTokens == tokens) return true;
    return !textTokens.empty() && std::ranges::all_of(tokens, [&](const std::string& t) { return textTokens.contains(t); });
  });
}

std::optional<SegmentID> firstMention(const std::vector<std::string>& names, const std::vector<Segment>& segments) {
  std::vector<const Segment*> ordered;
  for (const Segment& s : segments) ordered.push_back(&s);
  std::ranges::stable_sort(ordered, [](const Segment* a, const Segment* b) { return segmentIndexPrecedes(*a, *b); });
  for (const Segment* s : ordered) {
    if (segmentMentions(names, *s)) return s->id;
  }
  return std::nullopt;
}

}  // namespace tessary::memory
