#include "App/Search/PeopleSearch.h"

#include <algorithm>
#include <map>
#include <set>

#include "App/AppModel/Model/ListOrders.h"
#include "Core/Text/Text.h"

namespace tessary::PeopleSearch {
namespace {

bool sameApartFromCaseAndAccents(std::string_view a, std::string_view b) { return text::folded(a) == text::folded(b); }

// "a · b" of the non-empty parts, each trimmed of spaces and tabs.
std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const auto& part : parts) {
    const std::string trimmed = text::trimmingWhitespace(part);
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += trimmed;
  }
  return joined;
}

bool ranksBefore(const RankedPerson& a, const RankedPerson& b) {
  if (rank(a.match) != rank(b.match)) return rank(a.match) < rank(b.match);
  const auto byName = text::localizedCaseInsensitiveCompare(a.person->name, b.person->name);
  if (byName != 0) return byName < 0;
  return app::plainTextLess(*a.person->nodeID, *b.person->nodeID);
}

std::string meetingsPart(const Vault::Person& person) {
  if (person.meetings < 1) return "No meetings yet";
  return std::to_string(person.meetings) + " meeting" + (person.meetings == 1 ? "" : "s") + " · last met " +
         person.lastMet;
}

}  // namespace

std::vector<std::string> aliases(const Vault::Person& person) {
  std::vector<std::string> kept;
  std::size_t from = 0;
  while (from <= person.alsoKnownAs.size()) {
    const std::size_t comma = std::min(person.alsoKnownAs.find(',', from), person.alsoKnownAs.size());
    const std::string piece = text::trimmingWhitespace(std::string_view(person.alsoKnownAs).substr(from, comma - from));
    if (!piece.empty() && !sameApartFromCaseAndAccents(piece, person.name)) kept.push_back(piece);
    from = comma + 1;
  }
  return kept;
}

std::optional<Match> match(std::string_view query, const Vault::Person& person) {
  std::vector<std::pair<Field, std::string>> candidates{{Field::name, person.name}};
  for (auto& alias : aliases(person)) candidates.emplace_back(Field::alias, std::move(alias));
  candidates.emplace_back(Field::company, person.company);
  candidates.emplace_back(Field::title, person.title);
  std::optional<Match> best;
  for (const auto& [field, candidateText] : candidates) {
    const auto where = position(query, candidateText);
    if (!where) continue;
    Match found{field, *where, text::trimmingWhitespace(candidateText)};
    if (!best || rank(found) < rank(*best)) best = std::move(found);
  }
  return best;
}

std::vector<Vault::PersonHit> hits(std::string_view query, const std::vector<Vault::Person>& people) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(query);
  if (trimmed.empty()) return {};
  std::set<std::string> seenNodeIDs;
  std::vector<RankedPerson> ranked;
  for (const auto& person : people) {
    if (person.origin == Vault::Origin::demo || !person.nodeID || person.nodeID->empty()) continue;
    // Recorded before matching: a later person with the same node is never tried.
    if (!seenNodeIDs.insert(*person.nodeID).second) continue;
    if (auto found = match(trimmed, person)) ranked.push_back({&person, std::move(*found)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), ranksBefore);
  if (ranked.size() > kMaxHits) ranked.resize(kMaxHits);
  const auto lines = details(ranked);
  std::vector<Vault::PersonHit> result;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const auto& person = *ranked[i].person;
    result.push_back({*person.nodeID, person.name, lines[i], ranked[i].match});
  }
  return result;
}

std::string baseDetail(const Vault::Person& person, const Match& match) {
  std::vector<std::string> parts;
  std::string first = joinedNonEmpty({person.title, person.company}, " · ");
  if (first.empty()) first = text::trimmingWhitespace(person.relationship);
  if (!first.empty()) parts.push_back(std::move(first));
  if (match.field == Field::alias) parts.push_back("Also known as " + match.text);
  std::string line;
  for (const auto& part : parts) line = appendDetail(line, part);
  return line;
}

std::string appendDetail(const std::string& line, const std::string& part) {
  return line.empty() ? part : line + " — " + part;
}

bool detailsAreDistinct(const std::vector<std::size_t>& group, const std::vector<std::string>& lines) {
  std::set<std::string> seen;
  for (std::size_t index : group) {
    if (!seen.insert(text::folded(lines[index])).second) return false;
  }
  return true;
}

std::vector<std::string> details(const std::vector<RankedPerson>& ranked) {
  std::vector<std::string> lines;
  for (const auto& entry : ranked) lines.push_back(baseDetail(*entry.person, entry.match));

  std::vector<std::vector<std::size_t>> groups;  // by folded name, in ranked order
  std::map<std::string, std::size_t> groupOfName;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const auto [at, added] = groupOfName.emplace(text::folded(ranked[i].person->name), groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(i);
  }

  const auto otherNames = [&](std::size_t i) {
    const auto& entry = ranked[i];
    std::vector<std::string> others = aliases(*entry.person);
    if (entry.match.field == Field::alias) std::erase(others, entry.match.text);
    if (others.empty()) return;
    std::string joined;
    for (const auto& name : others) joined += (joined.empty() ? "" : ", ") + name;
    lines[i] = appendDetail(lines[i], "Also known as " + joined);
  };
  const auto meetings = [&](std::size_t i) { lines[i] = appendDetail(lines[i], meetingsPart(*ranked[i].person)); };

  for (const auto& group : groups) {
    if (group.size() < 2 || detailsAreDistinct(group, lines)) continue;
    for (std::size_t i : group) otherNames(i);
    if (detailsAreDistinct(group, lines)) continue;
    for (std::size_t i : group) meetings(i);
    if (detailsAreDistinct(group, lines)) continue;
    for (std::size_t k = 0; k < group.size(); ++k) {
      lines[group[k]] = appendDetail(lines[group[k]], "Profile " + std::to_string(k + 1) + " of " +
                                                          std::to_string(group.size()));
    }
  }
  return lines;
}

std::optional<OpenTarget> openTarget(const std::optional<std::string>& nodeID,
                                     const std::vector<Vault::Person>& people,
                                     const std::function<bool(const Vault::Person&)>& isVisible) {
  if (!nodeID || nodeID->empty()) return std::nullopt;
  for (const auto& person : people) {
    if (person.origin != Vault::Origin::real || person.nodeID != nodeID) continue;
    return OpenTarget{person.id, !isVisible(person)};
  }
  return std::nullopt;
}

}  // namespace tessary::PeopleSearch
