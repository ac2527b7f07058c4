// Whether a name, as spoken in a meeting or typed by the user, denotes a
// person the graph already knows. Pure functions over strings; names are
// compared in their normal form, which depends on the locale (the user's
// current one unless a caller pins another).
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Storage/Graph/NameFolding.h"

namespace tessary::PersonIdentity {

// Both ends trimmed of white space (not line breaks), then case and
// diacritics folded under the locale. Inner spaces and punctuation stay.
std::string normalize(std::string_view name, std::string_view localeID = currentLocaleID());

// The words of the name: maximal runs of Unicode letters, marks and numbers
// in its normal form ("Mary-Ann Lee" → ann, lee, mary).
std::set<std::string> tokens(std::string_view name, std::string_view localeID = currentLocaleID());

// The label, then the aliases, without the empty or all-white-space entries;
// the rest as stored (untrimmed, repeats kept).
std::vector<std::string> surfaces(std::string_view label, const std::vector<std::string>& aliases);

// The single names a group name such as "Ana and Bo" or "Sales/Marketing"
// stands for; a name that is not a group gives itself, a blank one nothing.
std::vector<std::string> splitGroup(std::string_view name);

// Whether the name stands for more than one person.
bool isGroup(std::string_view name);

// Whether the name may denote the person known by `surfaces`, each surface
// compared on its own: "Sarah" may be "Sarah Chen", and "Sarah Chen" a person
// known only as "Sarah".
bool couldBeSamePerson(std::string_view name, const std::vector<std::string>& surfaces,
                       std::string_view localeID = currentLocaleID());

// Whether the name refers to the person known by `surfaces`: the same normal
// form as one of them, or the words of the name and of all surfaces pooled
// lying one inside the other.
bool refersTo(std::string_view name, const std::vector<std::string>& surfaces,
              std::string_view localeID = currentLocaleID());

// The one candidate the name denotes: the single exact match (normal form of a
// surface), or, when none matches exactly, the single candidate it refers to.
// Ambiguity at either stage gives nothing. `surfacesOf(candidate)` must return
// the candidate's surfaces as a std::vector<std::string>.
template <std::ranges::forward_range Candidates, class SurfacesOf>
requires std::is_lvalue_reference_v<std::ranges::range_reference_t<const Candidates>>
    std::optional<std::ranges::range_value_t<Candidates>> resolve(
        std::string_view name, const Candidates& among, SurfacesOf&& surfacesOf,
        std::string_view localeID = currentLocaleID()) {
  using Candidate = std::ranges::range_value_t<Candidates>;
  const std::string key = normalize(name, localeID);
  if (key.empty()) return std::nullopt;

  const Candidate* exact = nullptr;
  std::size_t exactCount = 0;
  for (const Candidate& candidate : among) {
    const std::vector<std::string> names = surfacesOf(candidate);
    const bool matches = std::ranges::any_of(
        names, [&](const std::string& surface) { return normalize(surface, localeID) == key; });
    if (matches && exactCount++ == 0) exact = &candidate;
  }
  if (exactCount == 1) return *exact;
  if (exactCount > 1) return std::nullopt;

  const Candidate* loose = nullptr;
  std::size_t looseCount = 0;
  for (const Candidate& candidate : among) {
    if (refersTo(name, surfacesOf(candidate), localeID) && looseCount++ == 0) loose = &candidate;
  }
  if (looseCount == 1) return *loose;
  return std::nullopt;
}

}  // namespace tessary::PersonIdentity
