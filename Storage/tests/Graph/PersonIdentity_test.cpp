// Name matching decides which person a spoken or typed name denotes, so
// a wrong answer merges two people or splits one. Locales are pinned.
#include "Storage/Graph/PersonIdentity.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Storage/Graph/GraphRecords.h"

namespace tessary {
namespace {

using Names = std::vector<std::string>;
using Tokens = std::set<std::string>;

constexpr const char* kEnglish = "en_US";
constexpr const char* kTurkish = "tr_TR";

TEST(PersonIdentityNormalize, FoldsCaseAndDiacriticsAndTrimsOnlyWhitespace) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"  Zoë ", "zoe"},
      {"ÅSA Öberg", "asa oberg"},
      {"\tJosé Ñúñez\u00A0", "jose nunez"},  // tab and no-break space are white space
      {"Sarah  Chen", "sarah  chen"},        // inner spaces stay
      {"O'Brien, Jr.", "o'brien, jr."},      // punctuation stays
      {"Zoe\u0308", "zoe"},                  // a decomposed diacritic folds like a composed one
      {"Sarah\n", "sarah\n"},                // line breaks are not trimmed
      {"İlker", "ilker"},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonIdentity::normalize(c.name, kEnglish), c.expected);
  }
}

TEST(PersonIdentityNormalize, FollowsTheLocalesCaseRules) {
  // Turkish folds capital I to dotless ı, so "IŞIK" and "ışık" are one name
  // there and two names in English.
  EXPECT_EQ(PersonIdentity::normalize("IŞIK", kTurkish), "ısık");
  EXPECT_EQ(PersonIdentity::normalize("ışık", kTurkish), "ısık");
  EXPECT_EQ(PersonIdentity::normalize("İpek", kTurkish), "ipek");
  EXPECT_EQ(PersonIdentity::normalize("IŞIK", kEnglish), "isik");
  EXPECT_NE(PersonIdentity::normalize("ışık", kEnglish), PersonIdentity::normalize("IŞIK", kEnglish));
  EXPECT_EQ(PersonIdentity::normalize("IŞIK", "az"), "ısık");

  EXPECT_TRUE(PersonIdentity::refersTo("IRMAK", {"ırmak"}, kTurkish));
  EXPECT_FALSE(PersonIdentity::refersTo("IRMAK", {"ırmak"}, kEnglish));
}

TEST(PersonIdentityNormalize, DefaultsToTheLocaleCurrentAtTheCall) {
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr_TR"), status);
  const std::string underTurkish = PersonIdentity::normalize("ILKAY");
  icu::Locale::setDefault(icu::Locale("en_GB"), status);
  const std::string underEnglish = PersonIdentity::normalize("ILKAY");
  icu::Locale::setDefault(saved, status);
  ASSERT_TRUE(U_SUCCESS(status));

  EXPECT_EQ(underTurkish, "ılkay");
  EXPECT_EQ(underEnglish, "ilkay");
}

TEST(PersonIdentityTokens, AreRunsOfLettersMarksAndNumbers) {
  const struct {
    const char* name;
    Tokens expected;
  } cases[] = {
      {"Dr. J. Smith", {"dr", "j", "smith"}},
      {"--", {}},
      {"", {}},
      {"Mary-Ann Lee", {"mary", "ann", "lee"}},
      {"Lee lee LEE", {"lee"}},
      {"R2-D2", {"r2", "d2"}},
      {"Zoë_Ünal", {"zoe", "unal"}},
      {"नमस्ते जी", {"नमस्ते", "जी"}},  // vowel signs are marks and stay inside the word
      {"李 小龍", {"李", "小龍"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonIdentity::tokens(c.name, kEnglish), c.expected);
  }
  EXPECT_EQ(PersonIdentity::tokens("Sarah  Chen", kEnglish), PersonIdentity::tokens("Sarah Chen", kEnglish));
}

TEST(PersonIdentitySurfaces, DropBlankEntriesAndKeepTheRestAsStored) {
  EXPECT_EQ(PersonIdentity::surfaces("Sam", {"", "   ", "Samuel "}), (Names{"Sam", "Samuel "}));
  EXPECT_EQ(PersonIdentity::surfaces(" \t", {"Bo", "Bo", "\u00A0"}), (Names{"Bo", "Bo"}));
  EXPECT_EQ(PersonIdentity::surfaces("", {}), Names{});
}

TEST(PersonIdentityGroups, SplitOnConjunctionsSymbolsAndThenCommas) {
  const struct {
    const char* name;
    Names expected;
  } cases[] = {
      {"Alice and Bob", {"Alice", "Bob"}},
      {"Ana & Bo", {"Ana", "Bo"}},
      {"Sales/Marketing", {"Sales", "Marketing"}},
      {"Alice, Bob and Carol", {"Alice", "Bob", "Carol"}},
      {"Alice, Bob", {"Alice, Bob"}},  // commas alone do not make a group
      {"Andrew", {"Andrew"}},
      {"Orlando", {"Orlando"}},
      {"Sandra Orland", {"Sandra Orland"}},
      {"Ann OR Ben", {"Ann", "Ben"}},
      {"Ann Plus Ben", {"Ann", "Ben"}},
      {"Ann;Ben+Cy", {"Ann", "Ben", "Cy"}},
      {"Alice\nand\tBob", {"Alice", "Bob"}},
      {"Tom +", {"Tom"}},
      {"&", {"&"}},
      {" , & ,", {", & ,"}},
      {"  Sarah Chen \n", {"Sarah Chen"}},
      {"", {}},
      {" \n\t", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonIdentity::splitGroup(c.name), c.expected);
    EXPECT_EQ(PersonIdentity::isGroup(c.name), c.expected.size() > 1);
  }
}

TEST(PersonIdentityMatching, CouldBeSamePersonComparesEachSurface) {
  const struct {
    const char* name;
    Names surfaces;
    bool expected;
  } cases[] = {
      {"Sarah", {"Sarah Chen"}, true},
      {"Sarah Chen", {"Sarah"}, true},
      {"Sarah Chen", {"Sarah", "S Chen"}, false},  // a two-word surface holds not all of the name
      {"Sarah and Tom", {"Sarah"}, false},
      {"chen", {"Sarah Chen"}, true},
      {"Zoe", {"ZOË Ünal"}, true},
      {"Tom", {"Sarah"}, false},
      {"Sarah", {"Sarah and Tom", "Ana & Bo"}, false},  // only group surfaces
      {"Sarah", {"Sarah and Tom", "Sarah Chen"}, true},
      {"--", {"Sarah"}, false},
      {"Sarah", {"--", "  "}, false},
      {"Sarah", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonIdentity::couldBeSamePerson(c.name, c.surfaces, kEnglish), c.expected);
  }
}

TEST(PersonIdentityMatching, RefersToPoolsTheSurfaces) {
  const struct {
    const char* name;
    Names surfaces;
    bool expected;
  } cases[] = {
      {"Sarah Chen Li", {"Sarah", "Chen"}, true},  // pooled words lie inside the name
      {"Chen Sarah", {"Sarah Chen"}, true},
      {"Sarah  Chen", {"Sarah Chen"}, true},  // different normal forms, same words
      {"Tom", {"Sarah Chen"}, false},
      {"sarah", {"Sarah and Tom"}, true},  // group surfaces take part here
      {"--", {"--"}, true},                // same normal form even without words
      {"--", {"Sarah"}, false},
      {"  ", {"  "}, false},
      {"Sarah", {"--"}, false},
      {"Sarah Kim", {"Sarah Chen"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PersonIdentity::refersTo(c.name, c.surfaces, kEnglish), c.expected);
  }
}

Node person(const char* id, const char* label, Names aliases = {}) {
  return Node{.id = NodeID(id),
              .label = label,
              .payload = Person{.aliases = std::move(aliases)},
              .confidence = Confidence::certain,
              .status = NodeStatus::confirmed,
              .createdAt = Date{},
              .updatedAt = Date{}};
}

Names surfacesOfNode(const Node& node) {
  return PersonIdentity::surfaces(node.label, node.payload.as<Person>()->aliases);
}

TEST(PersonIdentityResolve, PicksTheOneExactOrElseTheOneLooseMatch) {
  const struct {
    const char* name;
    std::vector<Node> people;
    std::optional<std::string> expected;
  } cases[] = {
      {"Sam", {person("n1", "Sam"), person("n2", "Sam Lee")}, "n1"},  // exact wins over loose
      {"Sam", {person("n2", "Sam Lee"), person("n1", "Sam")}, "n1"},
      {"alex", {person("n1", "Alex"), person("n2", "Al", {"ALEX"})}, std::nullopt},  // two exact
      {"alex", {person("n1", "Alex Kim"), person("n2", "Sam")}, "n1"},               // one loose
      {"alex", {person("n1", "Alex Kim"), person("n2", "Alex Ray")}, std::nullopt},  // two loose
      {"Bob", {person("n1", "Robert Smith", {"Bob"}), person("n2", "Bob Jones")}, "n1"},
      {"Zoë", {person("n1", "Zoe")}, "n1"},
      {"Tom", {person("n1", "Sarah")}, std::nullopt},
      {"  ", {person("n1", "  ")}, std::nullopt},
      {"Sam", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Node> found = PersonIdentity::resolve(c.name, c.people, surfacesOfNode, kEnglish);
    EXPECT_EQ(found ? std::optional<std::string>(found->id.rawValue()) : std::nullopt, c.expected);
  }
}

}  // namespace
}  // namespace tessary
