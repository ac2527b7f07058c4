#include "App/People/Model/UserIdentity.h"

#include <algorithm>

#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {

namespace {

std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= name.size()) {
    const auto space = name.find(' ', from);
    const std::string piece = name.substr(from, space == std::string::npos ? std::string::npos : space - from);
    if (!piece.empty()) out.push_back(piece);
    if (space == std::string::npos) break;
    from = space + 1;
  }
  return out;
}

std::string aliasForm(const std::string& name) { return text::lowercased(text::trimmingWhitespace(name)); }

}  // namespace

std::optional<std::string> acceptedUserName(const std::string& typed) {
  std::string name = text::trimmingWhitespaceAndNewlines(typed);
  if (name.empty()) return std::nullopt;
  return name;
}

bool isUserAlias(const std::string& name, const std::set<std::string>& aliases) {
  const std::string form = aliasForm(name);
  return aliases.contains(form);
}

bool nodeIsMe(const Node& node, const std::string& userName, const std::set<std::string>& aliases) {
  const auto* person = node.payload.as<Person>();
  const auto surfaces = PersonIdentity::surfaces(node.label, person ? person->aliases : std::vector<std::string>{});
  const std::string fullName = aliasForm(userName);
  const auto nameWords = words(userName);
  const std::string firstWord = nameWords.size() > 1 ? text::lowercased(nameWords.front()) : std::string();
  bool longerNameOfItsOwn = false;
  for (const auto& surface : surfaces) {
    const std::string form = aliasForm(surface);
    if (form != fullName && words(form).size() > 1) longerNameOfItsOwn = true;
  }
  for (const auto& surface : surfaces) {
    const std::string form = aliasForm(surface);
    if (form.empty() || !aliases.contains(form)) continue;
    // Only the first word of a longer user name can be someone else's name.
    if (!firstWord.empty() && form == firstWord && form != fullName && longerNameOfItsOwn) continue;
    return true;
  }
  return false;
}

}  // namespace tessary::app
