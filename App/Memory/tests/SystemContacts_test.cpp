#include "App/Memory/SystemContacts.h"

#include <gtest/gtest.h>

namespace tessary::memory {
namespace {

platform::VCardContact contact(std::string given, std::string family, std::vector<std::string> phones = {"1"}) {
  return {std::move(given), std::move(family), "Acme", "Lead", std::move(phones)};
}

std::set<std::string> keys(const std::map<std::string, SystemContacts::Info>& table) {
  std::set<std::string> out;
  for (const auto& [k, v] : table) out.insert(k);
  return out;
}

TEST(SystemContacts, AmbiguousGivenNamesAreDropped) {
  EXPECT_EQ(keys(SystemContacts::table({contact("Ann", "Smith"), contact("Ann", "Lee")})),
            (std::set<std::string>{"ann smith", "ann lee"}));
  // A given-name-only Ann stands under "ann" until another Ann arrives.
  EXPECT_EQ(keys(SystemContacts::table({contact("Ann", "")})), (std::set<std::string>{"ann"}));
  EXPECT_EQ(keys(SystemContacts::table({contact("Ann", ""), contact("Ann", "Smith")})), (std::set<std::string>{"ann smith"}));
  // After "ann" became ambiguous, a given-name-only Ann is still listed under its full name.
  EXPECT_EQ(keys(SystemContacts::table({contact("Ann", "Smith"), contact("Ann", "Lee"), contact("Ann", "")})),
            (std::set<std::string>{"ann smith", "ann lee", "ann"}));
  EXPECT_TRUE(SystemContacts::table({contact("", "")}).empty());
  // A full name takes over a key another contact's given name held.
  EXPECT_EQ(SystemContacts::table({contact("Ann", "Smith", {"1"}), contact("Ann", "", {"2"})}).at("ann").phone, "2");
}

TEST(SystemContacts, TwoPeopleWithOneFullNameShowNeither) {
  const auto table = SystemContacts::table({contact("Ann", "Smith", {"111"}), contact("Ann", "Smith", {"222"}),
                                            contact("Ann", "Smith", {"333"})});
  EXPECT_FALSE(table.contains("ann smith"));
  EXPECT_EQ(SystemContacts::table({contact("Bo", "Li", {})}).at("bo li"), (SystemContacts::Info{"", "Acme", "Lead"}));
}

}  // namespace
}  // namespace tessary::memory
