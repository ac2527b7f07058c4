// The people half of the global search: how a query matches a person (name,
// other names, company, title), the ranked short list with a detail line
// under each person that tells same-named people apart, and where a request
// to open a person by node id lands in the people list. Pure functions over
// the app model's people; nothing here keeps state or fails.
//
// Texts are compared apart from case and accents, the same on every system
// language; inner spaces, punctuation and widths count unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Search/Values/PeopleSearchMatch.h"

namespace tessary::PeopleSearch {

inline constexpr std::size_t kMaxHits = 6;

// Where an open-person request lands: the row to select, and whether the
// caller's filter hides it (so the filter must be cleared first).
struct OpenTarget {
  std::string rowID;
  bool clearsFilter = false;
  friend bool operator==(const OpenTarget&, const OpenTarget&) = default;
};

// A person of the ranked list with its best match.
struct RankedPerson {
  const Vault::Person* person = nullptr;
  Match match;
};

// At most kMaxHits people, best first; none for a blank query. Demo people and
// people without a node id never show; of people sharing a node id only the
// first real one is tried.
std::vector<Vault::PersonHit> hits(std::string_view query, const std::vector<Vault::Person>& people);

// The person's best match for an already trimmed query; among equal ranks the
// first candidate (name, aliases in order, company, title) wins.
std::optional<Match> match(std::string_view query, const Vault::Person& person);

// Where `query` occurs in the trimmed `text`, or none.
std::optional<Position> position(std::string_view query, std::string_view text);

// The comma-separated other names, trimmed of spaces and tabs, without empty
// ones and without those equal to the name; stored order, duplicates kept.
std::vector<std::string> aliases(const Vault::Person& person);

// "Title · Company" (else the relationship), then "Also known as <alias>" for
// an alias match, joined by " — "; empty when there is nothing to say.
std::string baseDetail(const Vault::Person& person, const Match& match);

// One line per entry, same order: the base lines, with same-named people made
// distinguishable by their other names, then their meetings, then "Profile k of n".
std::vector<std::string> details(const std::vector<RankedPerson>& ranked);

// `part` alone after an empty line, else line + " — " + part.
std::string appendDetail(const std::string& line, const std::string& part);

// True when the lines at `group`, folded for case and accents, differ pairwise.
bool detailsAreDistinct(const std::vector<std::size_t>& group, const std::vector<std::string>& lines);

// The first real person with exactly this node id, or none for a missing or
// empty id or when nobody real has it.
std::optional<OpenTarget> openTarget(const std::optional<std::string>& nodeID,
                                     const std::vector<Vault::Person>& people,
                                     const std::function<bool(const Vault::Person&)>& isVisible);

}  // namespace tessary::PeopleSearch
