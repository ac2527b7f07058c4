#include "Storage/IndexDatabase/ChunkSearch.h"

namespace tessary::fts {

std::string quotedTerm(std::string_view term) {
  std::string quoted;
  quoted.reserve(term.size() + 2);
  quoted.push_back('"');
  for (const char c : term) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::optional<std::string> anyOf(const std::vector<std::string>& terms) {
  if (terms.empty()) return std::nullopt;
  std::string expression;
  for (const std::string& term : terms) {
    if (!expression.empty()) expression += " OR ";
    expression += quotedTerm(term);
  }
  return expression;
}

}  // namespace tessary::fts
