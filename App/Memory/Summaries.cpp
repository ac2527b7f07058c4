#include "App/Memory/Summaries.h"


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

std::string mediumDate(Date date) { return text::localizedDate(date.unixSeconds(), text::DateStyle::medium); }

}  // namespace tessary::memory
