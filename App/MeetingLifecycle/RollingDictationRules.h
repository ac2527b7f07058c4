// The rules of the rolling dictation road that need no desktop: when it is
// taken, and the lines it writes to the dictation debug log (sizes and
// counts, never the dictated words).
#pragma once

#include <string>
#include <string_view>

namespace tessary::lifecycle {

// Rolling dictation runs when it is on, the mode is not "Raw" (any case) and
// the language routes to the unified speech engine.
bool usesRollingDictation(bool enabled, std::string_view mode, bool routesToUnifiedEngine);

// Words counted by splitting on single spaces and dropping empty pieces.
int rollingWordCount(std::string_view text);

std::string rollingSessionLine(std::string_view writeMode, bool terminal, bool anchorFound);
std::string rollingStartLine(std::string_view mode, bool inPlace, std::string_view language);
std::string rollingCleanupLine(int wordsIn, int wordsOut, double seconds, std::string_view state);
std::string rollingReleaseLine(double releaseWait, int rawParts, bool inField);

}  // namespace tessary::lifecycle
