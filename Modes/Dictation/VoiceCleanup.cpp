#include "Modes/Dictation/VoiceCleanup.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Core/Text/Text.h"

namespace tessary::VoiceCleanup {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "\u2039";
    else if (c == '>')
      out += "\u203A";
    else
      out += c;
  }
  return out;
}

std::string userMessage(std::string_view transcript) {
  std::string message(openTag);
  message += '\n';
  message += escaped(transcript);
  message += '\n';
  message += closeTag;
  message += '\n';
  message += reanchor;
  return message;
}

int estimatedTokens(std::string_view text) {
  // Every byte that does not continue a UTF-8 sequence starts one scalar.
  std::int64_t scalars = std::count_if(text.begin(), text.end(),
                                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  return static_cast<int>(std::min<std::int64_t>((scalars + 2) / 3, std::numeric_limits<int>::max()));
}

int maxTokens(std::string_view transcript) {
  const std::int64_t budget = 2 * std::int64_t{estimatedTokens(transcript)} + maxTokensHeadroom;
  return static_cast<int>(std::min<std::int64_t>(budget, maxTokensCap));
}

VoiceCleanupRequest request(const Template& mode, std::string_view transcript) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(transcript);
  return VoiceCleanupRequest{.system = mode.prompt,
                             .user = userMessage(trimmed),
                             .temperature = temperature,
                             .maxTokens = maxTokens(trimmed),
                             .thinking = false};
}

}  // namespace tessary::VoiceCleanup
