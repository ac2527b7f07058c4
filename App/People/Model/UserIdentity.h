// The words that mean the user and whether a person node is the user.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::app {

// The words that mean the user are the app model's `userAliases(userName)`.
// The name the user typed, trimmed; none when nothing is left (no change).
std::optional<std::string> acceptedUserName(const std::string& typed);
// Whether a side of a commitment, trimmed of spaces and tabs and
// lower-cased, is one of the aliases.
bool isUserAlias(const std::string& name, const std::set<std::string>& aliases);

// A person node means the user when one of its names (trimmed, lower-cased)
// is one of the aliases. The bare first word of the user's name does not
// count for a node that also has a longer name of its own, so "Sam" beside
// "Sam Ortiz" is another Sam, not the user.
bool nodeIsMe(const Node& node, const std::string& userName, const std::set<std::string>& aliases);

}  // namespace tessary::app
