// Cutting a long record into windows of whole lines or whole turns, the lead
// handed from one window to the next, and fitting a section answer under its
// heading. All sizes are space words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::longrecord {

// Windows of whole lines (blank lines kept in place): a window closes before a
// line that would take it above `maxWords`, unless it is still empty, so a
// longer line stands alone.
std::vector<std::string> chunkLines(std::string_view text, std::int64_t maxWords);

// The end of a window, at most `words` space words of its last non-blank
// lines, as context for the next window. A last line that alone is longer is
// shortened to its final words, keeping its speaker label ("Label: … tail").
std::string leadText(std::string_view window, std::int64_t words);

// One section answer made to fit under its heading: the lines under a repeated
// heading of the same name, else every non-heading line; "Not discussed."
// when nothing is left.
std::string cleanSection(std::string_view answer, std::string_view heading);

struct SpeakerLabelSplit {
  std::optional<std::string> label;  // none when the line has no speaker label
  std::string text;
};

// "Label: text" when the label is 1 to 40 characters without . ! ? " “ ”.
SpeakerLabelSplit splitSpeakerLabel(std::string_view line);

// Sentences ending at . ! ? … (with any closing quotes or brackets after
// them) followed by a space or the end; trimmed, empty ones dropped.
std::vector<std::string> splitSentences(std::string_view text);

// Windows of whole turns (non-blank lines, trimmed). A turn longer than the
// limit is cut at sentence ends, and a sentence longer than the budget into
// slices; every piece of a cut turn repeats its speaker label. A limit below 1
// counts as 1. No window for a text without a non-blank line.
std::vector<std::string> chunkTurns(std::string_view text, std::int64_t maxWords);

}  // namespace tessary::longrecord
