// The cleanup request the dictation flow sends to the language engine: the
// mode's prompt as the system message, the transcript fenced in tags as the
// user message, and a token budget sized from the transcript.
#pragma once

#include <string>
#include <string_view>

#include "Core/Domain/Template.h"

namespace tessary {

struct VoiceCleanupRequest {
  std::string system;
  std::string user;
  double temperature = 0.0;
  int maxTokens = 0;
  bool thinking = false;

  bool operator==(const VoiceCleanupRequest&) const = default;
};

namespace VoiceCleanup {

inline constexpr std::string_view openTag = "<dictation>";
inline constexpr std::string_view closeTag = "</dictation>";
inline constexpr std::string_view reanchor = "Return only the cleaned dictation.";
inline constexpr double temperature = 0.0;
inline constexpr int maxTokensCap = 2048;
inline constexpr int maxTokensHeadroom = 64;

// "<" and ">" become U+2039 and U+203A, so a transcript can never open or close the tags.
std::string escaped(std::string_view text);

// The escaped transcript between the tags, then the re-anchoring line.
std::string userMessage(std::string_view transcript);

// Unicode scalars divided by 3, rounded up; no tokenizer needed.
int estimatedTokens(std::string_view text);

// Twice the estimate plus headroom, capped.
int maxTokens(std::string_view transcript);

// The request for `mode`; the raw mode gets an empty system message (callers skip the engine for it).
VoiceCleanupRequest request(const Template& mode, std::string_view transcript);

}  // namespace VoiceCleanup
}  // namespace tessary
