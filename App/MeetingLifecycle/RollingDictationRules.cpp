#include "App/MeetingLifecycle/RollingDictationRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tessary::lifecycle {

namespace {
std::string fixed2(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}
}  // namespace

bool usesRollingDictation(bool enabled, std::string_view mode, bool routesToUnifiedEngine) {
  const bool raw = mode.size() == 3 && std::equal(mode.begin(), mode.end(), "raw", [](char a, char b) {
                     return std::tolower(static_cast<unsigned char>(a)) == b;
                   });
  return enabled && !raw && routesToUnifiedEngine;
}

int rollingWordCount(std::string_view text) {
  int count = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    if (space > at) ++count;
    at = space + 1;
  }
  return count;
}

std::string rollingSessionLine(std::string_view writeMode, bool terminal, bool anchorFound) {
  return "rolling: session: field " + std::string(writeMode) + (terminal ? ", terminal" : "") + " (anchor " +
         (anchorFound ? "found" : "none") + ")";
}

std::string rollingStartLine(std::string_view mode, bool inPlace, std::string_view language) {
  return "rolling dictation: mode=" + std::string(mode) + " inPlace=" + (inPlace ? "true" : "false") +
         " lang=" + std::string(language);
}

std::string rollingCleanupLine(int wordsIn, int wordsOut, double seconds, std::string_view state) {
  return "rolling: cleanup " + std::to_string(wordsIn) + " → " + std::to_string(wordsOut) + " words in " +
         fixed2(seconds) + " s (" + std::string(state) + ")";
}

std::string rollingReleaseLine(double releaseWait, int rawParts, bool inField) {
  return "rolling release: wait " + fixed2(releaseWait) + " s, segments " + std::to_string(rawParts - 1) +
         ", inField=" + (inField ? "yes" : "no");
}

}  // namespace tessary::lifecycle
