#include "Inference/Hub/RepositoryID.h"

namespace tessary::inference {

namespace {

bool isValidPart(std::string_view part) {
  if (part.empty() || part.size() > 96) return false;
  for (char c : part) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '_' || c == '.';
    if (!allowed) return false;
  }
  auto isEdge = [](char c) { return c == '-' || c == '.'; };
  if (isEdge(part.front()) || isEdge(part.back())) return false;
  return part.find("--") == std::string_view::npos && part.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<RepositoryID> RepositoryID::parse(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view ns = text.substr(0, slash);
  const std::string_view name = text.substr(slash + 1);
  if (!isValidPart(ns) || !isValidPart(name)) return std::nullopt;
  return RepositoryID{std::string(ns), std::string(name)};
}

}  // namespace tessary::inference
