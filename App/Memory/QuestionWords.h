// The words of a question as the memory engine reads them: tokens, phrases,
// recency cues, the words a search leaves out, and the full-text expression.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::memory {

// The text lowercased and split at every character that is not a letter,
// mark or digit; empty pieces dropped; order and repeats kept.
std::vector<std::string> questionTokens(std::string_view text);

// A one-word phrase is present when a token equals it; a longer phrase when
// its words occur side by side, in order.
bool containsPhrase(std::string_view phrase, const std::vector<std::string>& tokens);

struct RecencyCue {
  bool found = false;
  std::set<std::string> words;
};

// The words of every newest-first cue ("latest", "newest", "most recent",
// "the last") present in the question.
RecencyCue recencyCue(std::string_view question);

// The question's tokens without the strip words, joined by single blanks; the
// text unchanged when the set is empty or nothing would remain.
std::string stripping(std::string_view text, const std::set<std::string>& words);

// The question, with the user's own wording appended when it differs other
// than in letter case.
std::string withOriginalWording(const std::string& question, const std::optional<std::string>& original);

// The 52 question words that never reach a full-text search.
const std::set<std::string, std::less<>>& queryStopWords();

// The content words of a text (tokens of three or more characters that are
// not stop words), joined with " OR "; nothing when none remains. Every term
// is made of letters, marks and digits only, so none reads as an operator.
std::optional<std::string> ftsQuery(std::string_view text);

// The set of a text's content words.
std::set<std::string> contentWords(std::string_view text);

}  // namespace tessary::memory
