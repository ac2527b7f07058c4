#include "App/Search/PeopleSearch.h"

#include <gtest/gtest.h>

namespace tessary::PeopleSearch {
namespace {

const char* positionName(const std::optional<Position>& p) {
  if (!p) return "none";
  switch (*p) {
    case Position::exact: return "exact";
    case Position::prefix: return "prefix";
    case Position::wordPrefix: return "wordPrefix";
    case Position::substring: return "substring";
  }
  return "?";
}

}  // namespace

// Readable failures.
void PrintTo(const Match& m, std::ostream* out) {
  *out << "{field " << static_cast<int>(m.field) << ", position " << static_cast<int>(m.position) << ", \"" << m.text
       << "\"}";
}

namespace {

Vault::Person person(std::string name, std::string nodeID, std::string alsoKnownAs = "") {
  Vault::Person p;
  p.name = std::move(name);
  p.nodeID = std::move(nodeID);
  p.alsoKnownAs = std::move(alsoKnownAs);
  return p;
}

std::vector<std::string> names(const std::vector<Vault::PersonHit>& hits) {
  std::vector<std::string> out;
  for (const auto& hit : hits) out.push_back(hit.name);
  return out;
}

TEST(PeopleSearchPosition, FindsWhereTheQueryOccursApartFromCaseAndAccents) {
  struct Case {
    std::string query, text;
    std::optional<Position> expected;
  };
  const std::vector<Case> cases{
      {"luc", "Jean-Luc", Position::wordPrefix},
      {"donald", "McDonald", Position::substring},
      {"mar", "María", Position::prefix},
      {"jose", "José", Position::exact},
      {"son", "Mason", Position::substring},
      {"son", "Mason Sonia", Position::wordPrefix},
      {"son", "Sonia Mason", Position::prefix},
      {"renee", "Renée", Position::exact},
      {"RENÉE", "renee", Position::exact},
      {"renee", "Rene\u0301e", Position::exact},  // decomposed accent
      {"ann", " \tAnn\n", Position::exact},       // the field is trimmed
      {"bri", "O'Brien", Position::wordPrefix},
      {"b", "4b", Position::substring},           // a number before it is inside a word
      {"ann", "Joanne Ann", Position::wordPrefix}, // the scan goes past an occurrence inside a word
      {"ann", "Joanne", Position::substring},
      {"ann", "Ann Lee", Position::prefix},
      {"xyz", "Ann", std::nullopt},
      {"ann", "", std::nullopt},
      {"ann", "  \n", std::nullopt},
      {"", "Ann", std::nullopt},
      {"an n", "Ann", std::nullopt},  // inner spaces count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(positionName(position(c.query, c.text)), std::string(positionName(c.expected)))
        << "\"" << c.query << "\" in \"" << c.text << "\"";
  }
}

TEST(PeopleSearchPosition, AnOccurrenceNeverCutsACharacterApart) {
  // Half of a flag (one regional indicator of two) is not an occurrence.
  EXPECT_EQ(position("\xF0\x9F\x87\xAB", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 Team"), std::nullopt);
  EXPECT_EQ(position("team", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 Team"), Position::wordPrefix);
}

TEST(PeopleSearchMatch, AliasesAreTrimmedNonEmptyAndNotTheName) {
  EXPECT_EQ(aliases(person("Robert", "n", "Bob, , bobby ,Robert")), (std::vector<std::string>{"Bob", "bobby"}));
  EXPECT_EQ(aliases(person("Ann", "n", "ANN,\tÁnn ,Annie,Annie,")), (std::vector<std::string>{"Annie", "Annie"}));
  EXPECT_EQ(aliases(person("Ann", "n", "")), std::vector<std::string>{});
}

TEST(PeopleSearchMatch, TheBestFieldWinsAndTheFirstAmongEqualAliases) {
  auto p = person("Robert Lee", "n", "Bobby, Bobo,  Bo ");
  p.company = "  Bobcat Inc ";
  p.title = "Bo";
  struct Case {
    std::string query;
    std::optional<Match> expected;
  };
  const std::vector<Case> cases{
      {"lee", Match{Field::name, Position::wordPrefix, "Robert Lee"}},
      {"bo", Match{Field::alias, Position::exact, "Bo"}},       // beats the earlier prefix aliases
      {"bob", Match{Field::alias, Position::prefix, "Bobby"}},  // first of the equal ranks
      {"cat", Match{Field::company, Position::substring, "Bobcat Inc"}},
      {"zed", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(match(c.query, p), c.expected) << c.query;

  // An alias equal to the name is not a candidate.
  EXPECT_EQ(match("ann", person("Ann", "n", "ANN")), (Match{Field::name, Position::exact, "Ann"}));
  // Any name match beats any alias match.
  EXPECT_EQ(match("ann", person("Joanne", "n", "Ann"))->field, Field::name);
}

TEST(PeopleSearchHits, RanksByFieldAndPositionThenNameThenNode) {
  const std::vector<Vault::Person> people{person("Joanne", "n1"), person("Mary-Ann", "n2"), person("Zoe", "n3", "Ann"),
                                          person("Anna", "n4"), person("Ann", "n5")};
  const auto found = hits("  ann \n", people);
  EXPECT_EQ(names(found), (std::vector<std::string>{"Ann", "Anna", "Mary-Ann", "Joanne", "Zoe"}));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[4].nodeID, "n3");
  EXPECT_EQ(found[4].match, (Match{Field::alias, Position::exact, "Ann"}));
  EXPECT_EQ(found[4].detail, "Also known as Ann");
  EXPECT_EQ(Vault::SearchResult{found[4]}.id(), "person:n3");

  EXPECT_TRUE(hits(" \n\t", people).empty());
  EXPECT_TRUE(hits("ann", {}).empty());
}

TEST(PeopleSearchHits, SkipsDemoPeopleAndRepeatedOrMissingNodes) {
  auto demo = person("Ann", "shared");
  demo.origin = Vault::Origin::demo;
  const std::vector<Vault::Person> people{demo,
                                          person("Annika", "shared"),   // the first real one with the node
                                          person("Ann", "shared"),      // never tried
                                          person("Bo", "twice"),        // tried, no match
                                          person("Ann Two", "twice"),   // never tried
                                          person("Ann", ""),            // no node
                                          [] { auto p = person("Ann", ""); p.nodeID.reset(); return p; }()};
  const auto found = hits("ann", people);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Annika");
  EXPECT_EQ(found[0].nodeID, "shared");
}

TEST(PeopleSearchHits, KeepsTheSixAlphabeticallyFirstOfEqualMatches) {
  std::vector<Vault::Person> people;
  for (const auto& [name, node] : std::vector<std::pair<std::string, std::string>>{
           {"Ann G", "g"}, {"ann b", "z"}, {"Ann F", "f"}, {"Ann B", "a"}, {"Ann E", "e"}, {"Ann D", "d"},
           {"Ann C", "c"}})
    people.push_back(person(name, node));
  const auto found = hits("ann", people);
  EXPECT_EQ(names(found), (std::vector<std::string>{"Ann B", "ann b", "Ann C", "Ann D", "Ann E", "Ann F"}));
}

TEST(PeopleSearchDetails, BaseLines) {
  auto cto = person("Bob", "n", "Bobby");
  cto.title = " CTO ";
  cto.company = "Acme\t";
  cto.relationship = "Friend";
  auto sister = person("Sue", "n");
  sister.relationship = " Sister ";
  auto companyOnly = person("Kim", "n");
  companyOnly.title = "  ";
  companyOnly.company = "Acme";
  const Match byName{Field::name, Position::exact, "Bob"};
  EXPECT_EQ(baseDetail(cto, byName), "CTO · Acme");
  EXPECT_EQ(baseDetail(cto, {Field::alias, Position::exact, "Bobby"}), "CTO · Acme — Also known as Bobby");
  EXPECT_EQ(baseDetail(sister, byName), "Sister");
  EXPECT_EQ(baseDetail(companyOnly, byName), "Acme");
  EXPECT_EQ(baseDetail(person("Al", "n"), byName), "");
  EXPECT_EQ(baseDetail(person("Al", "n"), {Field::alias, Position::prefix, "Ally"}), "Also known as Ally");

  EXPECT_EQ(appendDetail("", "Profile 1 of 2"), "Profile 1 of 2");
  EXPECT_EQ(appendDetail("CTO", "Profile 1 of 2"), "CTO — Profile 1 of 2");
  EXPECT_TRUE(detailsAreDistinct({0, 2}, {"CTO", "CTO", "CFO"}));
  EXPECT_FALSE(detailsAreDistinct({0, 1}, {"Café", "CAFE"}));
}

TEST(PeopleSearchDetails, SameNamedPeopleAreToldApartStepByStep) {
  const Match byName{Field::name, Position::exact, ""};
  auto withMeetings = [](Vault::Person p, std::int64_t meetings, std::string lastMet) {
    p.meetings = meetings;
    p.lastMet = std::move(lastMet);
    return p;
  };
  struct Case {
    std::string what;
    std::vector<Vault::Person> people;
    std::vector<Match> matches;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"names equal apart from case, told apart by other names",
       {person("Sam Lee", "a", "Sammy"), person("sam lee", "b")},
       {byName, byName},
       {"Also known as Sammy", ""}},
      {"a trailing space makes another name",
       {person("Sam Lee", "a"), person("Sam Lee ", "b")},
       {byName, byName},
       {"", ""}},
      {"already distinct lines stay",
       {[] { auto p = person("Sam", "a", "Sammy"); p.title = "CTO"; return p; }(), person("Sam", "b", "Sammy")},
       {byName, byName},
       {"CTO", ""}},
      {"the matched alias is not repeated",
       {person("Robert", "a", "Bob, Bobby"), person("Robert", "b", "Bob")},
       {Match{Field::alias, Position::prefix, "Bob"}, Match{Field::alias, Position::prefix, "Bob"}},
       {"Also known as Bob — Also known as Bobby", "Also known as Bob"}},
      {"then meetings",
       {withMeetings(person("Sam", "a", "Bo"), 1, "Mar 3"), withMeetings(person("Sam", "b", "Bo"), 0, "—")},
       {byName, byName},
       {"Also known as Bo — 1 meeting · last met Mar 3", "Also known as Bo — No meetings yet"}},
      {"then the profile number",
       {withMeetings(person("Sam", "a", "Bo"), 3, "Yesterday"), withMeetings(person("Sam", "b", "Bo"), 3, "Yesterday"),
        person("Kim", "c")},
       {byName, byName, byName},
       {"Also known as Bo — 3 meetings · last met Yesterday — Profile 1 of 2",
        "Also known as Bo — 3 meetings · last met Yesterday — Profile 2 of 2", ""}},
      {"without other names or meetings",
       {person("Sam", "a"), person("Kim", "c"), person("Sam", "b")},
       {byName, byName, byName},
       {"No meetings yet — Profile 1 of 2", "", "No meetings yet — Profile 2 of 2"}},
  };
  for (const auto& c : cases) {
    std::vector<RankedPerson> ranked;
    for (std::size_t i = 0; i < c.people.size(); ++i) ranked.push_back({&c.people[i], c.matches[i]});
    EXPECT_EQ(details(ranked), c.expected) << c.what;
  }
}

TEST(PeopleSearchOpenTarget, LandsOnTheFirstRealPersonWithTheNode) {
  auto demo = person("Ann", "abc");
  demo.origin = Vault::Origin::demo;
  const std::vector<Vault::Person> people{demo, person("Ann", "abc"), person("Ann again", "abc"), person("Bo", "ABC")};
  auto visible = [](const Vault::Person&) { return true; };
  auto hidden = [](const Vault::Person&) { return false; };
  EXPECT_EQ(openTarget("abc", people, visible), (OpenTarget{people[1].id, false}));
  EXPECT_EQ(openTarget("abc", people, hidden), (OpenTarget{people[1].id, true}));
  EXPECT_EQ(openTarget("ABC", people, visible), (OpenTarget{people[3].id, false}));
  EXPECT_EQ(openTarget("", people, visible), std::nullopt);
  EXPECT_EQ(openTarget(std::nullopt, people, visible), std::nullopt);
  EXPECT_EQ(openTarget("Abc", people, visible), std::nullopt);
  EXPECT_EQ(openTarget("abc", {demo}, visible), std::nullopt);
}

}  // namespace
}  // namespace tessary::PeopleSearch
