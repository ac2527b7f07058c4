#include "App/Memory/QuestionWords.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

#include "Core/Text/Text.h"

namespace tessary::memory {
namespace {

bool isWordCharacter(UChar32 c) {
  const auto mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

constexpr std::array<std::string_view, 4> kRecencyPhrases{"latest", "newest", "most recent", "the last"};

std::vector<std::string> splitAtBlanks(std::string_view phrase) {
  std::vector<std::string> words;
  std::string current;
  for (char c : phrase) {
    if (c == ' ') {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::vector<std::string> contentTerms(std::string_view text) {
  std::vector<std::string> kept;
  const auto& stop = queryStopWords();
  for (auto& piece : questionTokens(text)) {
    if (text::graphemeCount(piece) < 3 || stop.contains(piece)) continue;
    kept.push_back(std::move(piece));
  }
  return kept;
}

}  // namespace

std::vector<std::string> questionTokens(std::string_view text) {
  const std::string lower = text::lowercased(text);
  std::vector<std::string> tokens;
  std::string current;
  const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
  const int32_t length = static_cast<int32_t>(lower.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && isWordCharacter(c)) {
      current.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else if (!current.empty()) {
      tokens.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

bool containsPhrase(std::string_view phrase, const std::vector<std::string>& tokens) {
  const auto words = splitAtBlanks(phrase);
  if (words.size() < 2) {
    for (const auto& token : tokens)
      if (token == phrase) return true;
    return false;
  }
  if (words.size() > tokens.size()) return false;
  for (std::size_t start = 0; start + words.size() <= tokens.size(); ++start) {
    bool all = true;
    for (std::size_t k = 0; k < words.size() && all; ++k) all = tokens[start + k] == words[k];
    if (all) return true;
  }
  return false;
}

RecencyCue recencyCue(std::string_view question) {
  const auto tokens = questionTokens(question);
  RecencyCue cue;
  for (auto phrase : kRecencyPhrases)
    if (containsPhrase(phrase, tokens))
      for (auto& word : splitAtBlanks(phrase)) cue.words.insert(std::move(word));
  cue.found = !cue.words.empty();
  return cue;
}

std::string stripping(std::string_view text, const std::set<std::string>& words) {
  if (words.empty()) return std::string(text);
  std::string joined;
  for (const auto& token : questionTokens(text)) {
    if (words.contains(token)) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += token;
  }
  return joined.empty() ? std::string(text) : joined;
}

std::string withOriginalWording(const std::string& question, const std::optional<std::string>& original) {
  if (!original || original->empty() || text::equalsCaseInsensitive(question, *original)) return question;
  return question + "\n(the same question, as originally worded: " + *original + ")";
}

const std::set<std::string, std::less<>>& queryStopWords() {
  static const std::set<std::string, std::less<>> words{
      "what", "whats", "who",   "whos",  "when",  "where", "why",   "how",    "do",    "does", "did",
      "i",    "me",    "my",    "mine",  "the",   "a",     "an",    "to",     "of",    "and",  "or",
      "is",   "are",   "was",   "were",  "be",    "been",  "in",    "on",     "at",    "for",  "with",
      "about", "you",  "your",  "it",    "its",   "that",  "this",  "these",  "those", "have", "has",
      "had",  "can",   "could", "should", "would", "will", "im",    "ive"};
  return words;
}

std::optional<std::string> ftsQuery(std::string_view text) {
  const auto terms = contentTerms(text);
  if (terms.empty()) return std::nullopt;
  std::string expression;
  for (const auto& term : terms) {
    if (!expression.empty()) expression += " OR ";
    expression += term;
  }
  return expression;
}

std::set<std::string> contentWords(std::string_view text) {
  const auto terms = contentTerms(text);
  return {terms.begin(), terms.end()};
}

}  // namespace tessary::memory
