// Where a sentence ends, how words are grouped into sentences and joined into
// text. Pure functions of their arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Transcription/Rolling/RollingWord.h"

namespace tessary::RollingSentences {

// True when the word ends a sentence: it ends in ".", "?" or "!" followed only
// by closing quotes, apostrophes, parentheses or brackets, and is neither a
// common abbreviation ("Dr.", "etc.") nor a single initial ("J.").
bool endsSentence(std::string_view word);

// True when the first letter or number of the word is a lowercase letter, so
// the word carries on the sentence before it.
bool continuesSentence(std::string_view word);

// The words grouped into sentences, in order; every word lands in exactly one
// sentence, and words after the last sentence end form a last, open sentence.
std::vector<std::vector<RollingWord>> split(const std::vector<RollingWord>& words);

// The words' texts joined with one space.
std::string join(const std::vector<RollingWord>& words);

}  // namespace tessary::RollingSentences
