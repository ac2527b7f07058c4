// Gemma's turn markup. The system renders whole prompts itself (the runtime
// applies no template), and cached prefixes are built from the first two
// pieces, so every prompt with the same system text starts with its prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::inference::GemmaChatFormat {

inline constexpr std::string_view userLead = "\n<|turn>user\n";

inline std::string systemTurn(std::string_view system) {
  return "<|turn>system\n" + std::string(system) + "<turn|>\n";
}

inline std::string userTail(std::string_view user) { return std::string(user) + "<turn|>\n<|turn>model\n"; }

// An absent or empty system text renders no system turn.
inline std::string render(const std::optional<std::string>& system, std::string_view user) {
  std::string text;
  if (system && !system->empty()) text = systemTurn(*system);
  text += userLead;
  text += userTail(user);
  return text;
}

}  // namespace tessary::inference::GemmaChatFormat
