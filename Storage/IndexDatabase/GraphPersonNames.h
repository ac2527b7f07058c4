// Name handling shared by the person operations: a person's surfaces and the
// "same alias" rule that keeps an alias list free of repeats differing only in
// letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Storage/Graph/GraphRecords.h"

namespace tessary::indexdb::graph {

// The label and the non-blank aliases of a person node (the label alone for
// any other node).
std::vector<std::string> surfacesOf(const Node& node);

// Two names are the same alias when they are equal apart from letter case
// (full Unicode case folding, canonically equivalent texts equal, whatever
// the locale); diacritics, inner spaces and every other character count.
bool holdsSameAlias(const std::vector<std::string>& aliases, std::string_view name);

// Appends `name` unless the list already holds the same alias; whether it did.
bool appendUnlessSameAlias(std::vector<std::string>& aliases, const std::string& name);

// White space (not line breaks) removed from both ends.
std::string blankTrimmed(std::string_view name);

}  // namespace tessary::indexdb::graph
