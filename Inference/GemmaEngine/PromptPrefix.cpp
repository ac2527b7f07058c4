#include "Inference/GemmaEngine/PromptPrefix.h"

#include <charconv>

#include "Core/Text/Graphemes.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/GemmaChatFormat.h"

namespace tessary::inference::prompt_prefix {

litert::LiteRTSampling samplingFor(double temperature) {
  if (temperature > 0) return {temperature, 64, 1.0, 0};
  return litert::LiteRTSampling::greedy();
}

std::string temperatureText(double temperature) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, temperature);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".eEna") == std::string::npos) text += ".0";
  return text;
}

std::string key(const litert::LiteRTSampling& sampling, std::string_view system) {
  return temperatureText(sampling.temperature) + "|" + std::to_string(sampling.topK) + "|" +
         std::string(system);
}

std::string head(std::string_view system) {
  return GemmaChatFormat::systemTurn(system) + std::string(GemmaChatFormat::userLead);
}

std::string lead(std::string_view user) {
  auto newline = user.find('\n');
  if (newline == std::string_view::npos) return {};
  return std::string(user.substr(0, newline + 1));
}

bool isCacheableLead(std::string_view lead) {
  auto count = text::graphemeCount(lead);
  return count >= 1 && count <= kMaxLeadCharacters;
}

std::string withoutLastCharacter(std::string_view text) {
  auto bounds = text::detail::graphemeBoundaries(text);
  if (bounds.size() < 2) return {};
  return std::string(text.substr(0, bounds[bounds.size() - 2]));
}

std::string lastCharacter(std::string_view text) {
  auto bounds = text::detail::graphemeBoundaries(text);
  if (bounds.size() < 2) return {};
  return std::string(text.substr(bounds[bounds.size() - 2]));
}

}  // namespace tessary::inference::prompt_prefix
