// Automatic titles: once a recording has a transcript, the on-device model is
// asked for a short title, the answer is cleaned, and the title is written
// into the recording's row, unless the user named the recording by hand.
#pragma once

#include <optional>
#include <string>

namespace tessary::docops::TitleComposition {

inline constexpr const char* kSystemPrompt =
    "You write titles for transcripts. Reply with ONLY the title — 3 to 6 words, specific to the content, Title Case, "
    "no surrounding quotes, no trailing punctuation, no preamble.";

// The title written, or none (manually named, too little transcript, no
// answer, all data deleted meanwhile, the row gone or not written).
std::optional<std::string> autoTitle(const std::string& documentID);
// The model's title for a transcript text; writes nothing.
std::optional<std::string> generateTitle(const std::string& transcript);
// The first line of the answer without a leading "Title:" label, quotes,
// markup or trailing punctuation; 2 to 60 characters, else none.
std::optional<std::string> cleanTitle(const std::string& answer);

}  // namespace tessary::docops::TitleComposition
