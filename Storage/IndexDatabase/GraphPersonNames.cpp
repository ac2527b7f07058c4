#include "Storage/IndexDatabase/GraphPersonNames.h"

#include <algorithm>

#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::indexdb::graph {

std::vector<std::string> surfacesOf(const Node& node) {
  static const std::vector<std::string> kNoAliases;
  const Person* person = node.payload.as<Person>();
  return PersonIdentity::surfaces(node.label, person ? person->aliases : kNoAliases);
}

bool holdsSameAlias(const std::vector<std::string>& aliases, std::string_view name) {
  return std::ranges::any_of(
      aliases, [&](const std::string& alias) { return text::equalsCaseInsensitive(alias, name); });
}

bool appendUnlessSameAlias(std::vector<std::string>& aliases, const std::string& name) {
  if (holdsSameAlias(aliases, name)) return false;
  aliases.push_back(name);
  return true;
}

std::string blankTrimmed(std::string_view name) {
  return text::trimmingWhitespace(name);
}

}  // namespace tessary::indexdb::graph
