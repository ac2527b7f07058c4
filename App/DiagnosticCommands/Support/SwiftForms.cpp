#include "App/DiagnosticCommands/Support/SwiftForms.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tessary::headless {
namespace {

// `digits` (no dot) times ten to the power `exponent10` (the exponent of the
// first digit), written in decimal or exponential form as the reports do.
std::string describe(bool negative, const std::string& digits, int exponent10, bool exponential) {
  std::string out = negative ? "-" : "";
  if (exponential) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int magnitude = std::abs(exponent10);
    out += exponent10 < 0 ? "e-" : "e+";
    if (magnitude < 10) out += "0";
    out += std::to_string(magnitude);
    return out;
  }
  if (exponent10 < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent10 - 1), '0') + digits;
    return out;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent10) + 1;
  if (digits.size() <= integerDigits) {
    out += digits + std::string(integerDigits - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
  }
  return out;
}

template <class T>
std::string shortestDescription(T value, double exponentialFrom) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const bool negative = std::signbit(value);
  if (value == 0) return negative ? "-0.0" : "0.0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent10 = std::stoi(text.substr(e + 1));
  const double magnitude = std::fabs(static_cast<double>(value));
  const bool exponential = magnitude < 1e-4 || magnitude >= exponentialFrom;
  return describe(negative, digits, exponent10, exponential);
}

}  // namespace

// Whole numbers stay in decimal up to the largest exactly representable
// integer (2^53 for a double, 2^24 for a float).
std::string doubleDescription(double value) { return shortestDescription(value, 9007199254740992.0); }
std::string floatDescription(float value) { return shortestDescription(value, 16777216.0); }

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

std::string listDescription(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

std::string mapDescription(const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty()) return "[:]";
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? ", " : "") + entries[i].first + ": " + entries[i].second;
  return out + "]";
}

std::string textListDescription(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& text : texts) quoted.push_back(quotedText(text));
  return listDescription(quoted);
}

std::string countsDescription(const std::map<std::string, std::int64_t>& counts) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, count] : counts) entries.emplace_back(quotedText(key), std::to_string(count));
  return mapDescription(entries);
}

}  // namespace tessary::headless
