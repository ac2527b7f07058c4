#include "App/EvaluationCommands/OptionValues.h"

#include <charconv>

namespace tessary {

std::optional<std::string> optionValue(std::string_view option, std::span<const std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != option) continue;
    if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) return std::nullopt;
    return arguments[i + 1];
  }
  return std::nullopt;
}

std::optional<std::int64_t> intOptionValue(std::string_view option, std::span<const std::string> arguments) {
  const auto value = optionValue(option, arguments);
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Parse with the sign attached so that the most negative value fits.
  const std::string text = (negative ? "-" : "") + std::string(digits);
  std::int64_t result = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return result;
}

}  // namespace tessary
