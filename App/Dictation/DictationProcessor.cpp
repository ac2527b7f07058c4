#include "App/Dictation/DictationProcessor.h"

#include "App/Dictation/DictationDebugLog.h"
#include "Core/Text/Text.h"
#include "Modes/Dictation/VoiceModes.h"

namespace tessary::dictation {
namespace {

const Template* builtInMode(std::string_view name) {
  for (const auto& mode : VoiceModes::all())
    if (text::equalsCaseInsensitive(mode.name, name)) return &mode;
  return nullptr;
}

std::size_t wordCount(std::string_view s) {
  std::size_t count = 0;
  bool inWord = false;
  std::size_t at = 0;
  while (at < s.size()) {
    // Decode one code point to ask whether it is Unicode white space.
    const auto b = static_cast<unsigned char>(s[at]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length && at + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    const bool space = text::isWhitespaceOrNewline(c);
    if (!space && !inWord) ++count;
    inWord = !space;
    at += static_cast<std::size_t>(length);
  }
  return count;
}

bool isLineSeparator(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<std::string> DictationProcessor::rejectionReason(std::string_view answer, std::string_view transcript) {
  const auto lowered = text::lowercased(answer);
  if (lowered.find(VoiceCleanup::openTag) != std::string::npos ||
      lowered.find(VoiceCleanup::closeTag) != std::string::npos)
    return "the answer contains the prompt's dictation tags";
  const auto spoken = wordCount(transcript);
  const auto answered = wordCount(answer);
  if (answered > (3 * spoken) / 2 + 20)
    return "the answer is " + std::to_string(answered) + " words for " + std::to_string(spoken) + " spoken";
  return std::nullopt;
}

DictationResult DictationProcessor::process(CleanupEngine& engine, std::string_view raw, std::string_view mode) {
  const std::string modeName(mode);
  const auto trimmed = text::trimmingWhitespaceAndNewlines(raw);
  if (!VoiceModes::isModelBacked(mode)) return {VoiceModes::raw().name, CleanupState::bypassed, ""};
  if (trimmed.empty()) return {modeName, CleanupState::failed, ""};
  const Template* found = builtInMode(mode);
  if (!found) return {modeName, CleanupState::failed, ""};
  if (!engine.isLoaded() && !engine.modelReady()) {
    dictationDebugLog("cleanup skipped: the language model is not on this computer yet");
    return {modeName, CleanupState::failed, ""};
  }
  if (!engine.cleanupEngineAvailable()) return {modeName, CleanupState::failed, ""};
  const auto answer = engine.generate(VoiceCleanup::request(*found, trimmed));
  if (!answer) return {modeName, CleanupState::failed, ""};
  const auto cleaned = text::trimmingWhitespaceAndNewlines(*answer);
  if (const auto reason = rejectionReason(cleaned, trimmed)) {
    dictationDebugLog("cleanup rejected (" + modeName + "): " + *reason);
    return {modeName, CleanupState::failed, ""};
  }
  if (cleaned.empty()) return {modeName, CleanupState::failed, ""};
  return {modeName, CleanupState::cleaned, cleaned};
}

std::optional<VoiceCleanupRequest> DictationProcessor::prewarmRequest(std::string_view mode) {
  if (!VoiceModes::isModelBacked(mode)) return std::nullopt;
  const Template* found = builtInMode(mode);
  if (!found) return std::nullopt;
  return VoiceCleanup::request(*found, "seed");
}

std::string DictationProcessor::fallbackTitle(std::string_view textIn) {
  // The first non-empty line (a line of spaces is not empty), else the whole text.
  std::string_view line = textIn;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  while (at <= textIn.size()) {
    std::size_t length = 1;
    bool atEnd = at == textIn.size();
    bool separator = false;
    if (!atEnd) {
      const auto b = static_cast<unsigned char>(textIn[at]);
      length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
      char32_t c = length == 1 ? b : b & (0x7F >> length);
      for (std::size_t k = 1; k < length && at + k < textIn.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(textIn[at + k]) & 0x3F);
      separator = isLineSeparator(c);
    }
    if (atEnd || separator) {
      if (at > lineStart) {
        line = textIn.substr(lineStart, at - lineStart);
        break;
      }
      lineStart = at + length;
    }
    if (atEnd) break;
    at += length;
  }
  const auto trimmed = text::trimmingWhitespaceAndNewlines(line);
  if (trimmed.empty()) return "Dictation";
  if (text::graphemeCount(trimmed) <= 48) return trimmed;
  const auto first48 = text::graphemePrefix(trimmed, 48);
  const auto lastSpace = first48.rfind(' ');
  if (lastSpace != std::string::npos) {
    const auto before = text::trimmingWhitespaceAndNewlines(std::string_view(first48).substr(0, lastSpace));
    if (text::graphemeCount(before) > 23) return before + "\u2026";
  }
  return text::trimmingWhitespaceAndNewlines(first48) + "\u2026";
}

}  // namespace tessary::dictation
