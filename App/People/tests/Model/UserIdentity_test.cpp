#include "App/People/Model/UserIdentity.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

Node person(std::string label, std::vector<std::string> aliases = {}) {
  return Node{NodeID("node_" + label), label, NodePayload(Person{std::move(aliases)}), Confidence::certain,
              NodeStatus::confirmed, Date{}, Date{}};
}

TEST(UserIdentity, AcceptedNameAndAliasTest) {
  EXPECT_FALSE(acceptedUserName(" \n "));
  EXPECT_EQ(acceptedUserName("  Sam Ortiz\n"), "Sam Ortiz");
  EXPECT_TRUE(isUserAlias("  ME ", userAliases("Sam")));
}

TEST(UserIdentity, NodeIsMeTable) {
  const std::string name = "Sam Ortiz";
  const auto aliases = userAliases(name);
  const struct {
    Node node;
    bool isMe;
  } cases[] = {
      {person("Me"), true},
      {person("sam ortiz"), true},
      {person("Sam"), true},                        // the first name alone still means the user
      {person("Dana", {"myself"}), true},
      {person("Sam Lee", {"Sam"}), false},          // another Sam with a full name of their own
      {person("Sam", {"Sam Lee"}), false},
      {person("Sam", {"Sam Ortiz"}), true},
      {person("Samuel"), false},
      {person("  "), false},
  };
  for (const auto& c : cases) EXPECT_EQ(nodeIsMe(c.node, name, aliases), c.isMe) << c.node.label;
  // With a one-word name, the name itself is the user's.
  EXPECT_TRUE(nodeIsMe(person("Sam", {"Sam Lee"}), "Sam", userAliases("Sam")));
}

}  // namespace
}  // namespace tessary::app
