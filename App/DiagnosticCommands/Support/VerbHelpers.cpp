#include "App/DiagnosticCommands/Support/VerbHelpers.h"

#include <unicode/datefmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "Core/Text/Text.h"

namespace tessary::headless {

double secondsOption(const std::optional<std::string>& word, double fallback) {
  if (!word || word->empty() || std::isspace(static_cast<unsigned char>(word->front()))) return fallback;
  char* end = nullptr;
  const double value = std::strtod(word->c_str(), &end);
  if (end != word->c_str() + word->size() || !std::isfinite(value)) return fallback;
  return std::clamp(value, 0.0, 3600.0);
}

void writeProgress(double fraction) { writeErr(formatted("\r  progress %.0f%%   ", {fraction * 100})); }

void writeIndentedError(std::string_view text) { writeErr("  " + std::string(text) + "\n"); }

std::string permissionLine(std::string_view name, bool granted) {
  std::string padded = text::graphemePrefix(name, 20);
  const std::size_t length = text::graphemeCount(padded);
  if (length < 20) padded.append(20 - length, ' ');
  return padded + ": " + (granted ? "✓ granted" : "✗ not granted") + "\n";
}

void printPermission(std::string_view name, bool granted) { writeOut(permissionLine(name, granted)); }

std::string speechModelFamily(std::string_view languageCode) {
  const std::string lowered = text::lowercased(languageCode);
  for (const char* prefix : {"en", "es", "fr", "it", "pt", "de"})
    if (lowered.starts_with(prefix)) return "latin";
  return "multilingual";
}

std::string visibleScalars(std::string_view text) {
  std::string out;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0) continue;  // ill-formed bytes carry no scalar
    if (c < 32 || u_isUWhiteSpace(c)) continue;
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

DateFormatting mediumDateFormatter() {
  return [](Date date) { return text::localizedDate(date.unixSeconds(), text::DateStyle::medium); };
}

std::string nodeLine(const Node& node, const DateFormatting& formatDate) {
  if (const auto* fact = node.payload.as<Fact>()) {
    const Date date = fact->saidAt.value_or(node.createdAt);
    return "  [" + fact->kind + "] " + formatDate(date) + " — " + fact->text + "\n";
  }
  return "  " + node.label + "\n";
}

void sortNodesByDate(std::vector<Node>& nodes, NodeDate which) {
  const auto dateOf = [which](const Node& node) { return which == NodeDate::updatedAt ? node.updatedAt : node.createdAt; };
  std::stable_sort(nodes.begin(), nodes.end(), [&](const Node& a, const Node& b) { return dateOf(a) > dateOf(b); });
}

}  // namespace tessary::headless
