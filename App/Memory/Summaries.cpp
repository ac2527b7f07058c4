#include "App/Memory/Summaries.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {

std::optional<std::string> latestSummary(IndexDatabase& index, const DocumentID& document) {
  std::vector<Output> outputs;
  try {
    outputs = index.outputs(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) {
    if (it->kind.kind() != "summary") continue;
    if (!it->path) return std::nullopt;
    std::ifstream stream(*it->path, std::ios::binary);
    if (!stream) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!text::isWellFormedUTF8(bytes)) return std::nullopt;
    return text::trimmingWhitespaceAndNewlines(bytes);
  }
  return std::nullopt;
}

std::string mediumDate(Date date) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(date.unixSeconds() * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tessary::memory
