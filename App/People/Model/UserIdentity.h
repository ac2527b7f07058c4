// The words that mean the user and whether a person node is the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Storage/Graph/GraphRecords.h"

namespace tessary::app {

// "i", "me", "myself", "my", the name lower-cased (even when empty) and, when
// the name has a word, its first word lower-cased.
std::vector<std::string> userAliases(const std::string& userName);
// The name the user typed, trimmed; none when nothing is left (no change).
std::optional<std::string> acceptedUserName(const std::string& typed);
// Whether a side of a commitment, trimmed of spaces and tabs and
// lower-cased, is one of the aliases.
bool isUserAlias(const std::string& name, const std::vector<std::string>& aliases);

// A person node means the user when one of its names (trimmed, lower-cased)
// is one of the aliases. The bare first word of the user's name does not
// count for a node that also has a longer name of its own, so "Sam" beside
// "Sam Ortiz" is another Sam, not the user.
bool nodeIsMe(const Node& node, const std::string& userName, const std::vector<std::string>& aliases);

}  // namespace tessary::app
