// Which person a name denotes, and which transcript segment mentions a person.
#include <gtest/gtest.h>

#include "App/Memory/PersonMentions.h"
#include "App/Memory/PersonResolver.h"

namespace tessary::memory {
namespace {

const Date kNow = Date::fromReferenceSeconds(800'000'000);

Node person(const std::string& id, const std::string& label, std::vector<std::string> aliases = {},
            std::optional<std::string> role = std::nullopt, NodeStatus status = NodeStatus::confirmed) {
  return Node{.id = NodeID(id),
              .label = label,
              .payload = Person{.aliases = std::move(aliases), .org = std::nullopt, .role = std::move(role)},
              .confidence = Confidence(0.9),
              .status = status,
              .createdAt = Date::fromReferenceSeconds(1),
              .updatedAt = Date::fromReferenceSeconds(1)};
}

const Person& payloadOf(const PersonResolver& r, const NodeID& id) { return *r.nodes().at(id.rawValue()).payload.as<Person>(); }

TEST(PersonResolverTest, FindsByExactSurfaceTheLaterOwnerWinsAndLooseMatchesMustBeUnique) {
  const PersonResolver r({person("node_1", "Ann Smith", {"Annie"}), person("node_2", "Ann Jones", {"annie"}),
                          person("node_3", "José Núñez"), person("node_4", "Bo", {}, {}, NodeStatus::merged)},
                         kNow);
  EXPECT_EQ(r.find("  ANNIE "), NodeID("node_2"));  // both alias it: the later one
  EXPECT_EQ(r.find("jose nunez"), NodeID("node_3"));
  EXPECT_EQ(r.find("Bo"), NodeID("node_4"));  // merged people still take part
  EXPECT_EQ(r.find("Ann"), std::nullopt);     // could be either Ann
  EXPECT_EQ(r.find("Ann & Bo"), std::nullopt);
  EXPECT_EQ(r.find("   "), std::nullopt);

  EXPECT_EQ(r.displayName(std::string(" annie ")), "Ann Jones");
  EXPECT_EQ(r.displayName(std::string(" Cy ")), "Cy");
  EXPECT_EQ(r.displayName(std::nullopt), "");
  EXPECT_EQ(r.surfaces(NodeID("node_1"), "Anna"), (std::vector<std::string>{"Ann Smith", "Anna", "Annie"}));
  EXPECT_EQ(r.surfaces(NodeID("node_9"), "Anna"), (std::vector<std::string>{"Anna"}));
}

TEST(PersonResolverTest, ResolvingLearnsAliasesAndMissingRolesAndCreatesTheRest) {
  PersonResolver r({person("node_1", "Ann Smith", {"Ann"}), person("node_2", "Dana", {}, std::string("CFO")),
                    person("node_3", "Ann Jones")},
                   kNow);
  // A label is not compared when learning: the label becomes an alias.
  EXPECT_EQ(r.resolveOrCreate("Dana", std::string("CEO")), NodeID("node_2"));
  EXPECT_EQ(payloadOf(r, NodeID("node_2")).aliases, std::vector<std::string>{"Dana"});
  EXPECT_EQ(payloadOf(r, NodeID("node_2")).role, "CFO");  // never replaced
  EXPECT_EQ(r.resolveOrCreate("ann", std::string("  Lead ")), NodeID("node_1"));
  EXPECT_EQ(payloadOf(r, NodeID("node_1")).role, "Lead");
  EXPECT_EQ(payloadOf(r, NodeID("node_1")).aliases, std::vector<std::string>{"Ann"});  // known already
  EXPECT_EQ(r.pending().size(), 2u);
  EXPECT_EQ(r.pending().at("node_1").updatedAt, kNow);

  // "Ann" is exact now; "Smith" is loose and unique; "A." nobody: created once.
  const NodeID created = r.resolveOrCreate("  Cy Twombly ", std::string(" "));
  EXPECT_EQ(r.resolveOrCreate("cy twombly", std::nullopt), created);
  const Node& node = r.pending().at(created.rawValue());
  EXPECT_EQ(node.label, "Cy Twombly");
  EXPECT_EQ(node.payload.as<Person>()->role, " ");  // kept unchanged on creation
  EXPECT_EQ(node.confidence, Confidence(0.85));
  EXPECT_EQ(node.createdAt, kNow);
  EXPECT_TRUE(node.id.rawValue().starts_with("node_"));

  // A group gives each person once and hands the role to none.
  const auto all = r.resolveAll("Dana and Eve plus dana", std::string("Ops"));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, NodeID("node_2"));
  EXPECT_EQ(all[1].second, "Eve");
  EXPECT_EQ(payloadOf(r, all[1].first).role, std::nullopt);
  EXPECT_EQ(payloadOf(r, r.resolveAll("Fay", std::string("Ops"))[0].first).role, "Ops");
}

Segment segment(const std::string& id, std::int64_t idx, const std::string& text,
                std::optional<std::string> speaker = std::nullopt) {
  return Segment{.id = SegmentID(id), .documentID = DocumentID("doc"), .idx = idx, .speaker = std::move(speaker), .text = text};
}

TEST(PersonMentionsTest, SpeakerLabelsMatchWholeNamesAndTextHoldsEveryWord) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> speaker;
    std::string text;
    bool mentions;
  };
  const std::vector<Case> cases = {
      {{"Dana"}, "Speaker 2", "Nothing here", false},
      {{"Speaker 2b"}, "Speaker 2b", "", true},
      {{"speaker 2"}, "speaker 2", "", true},
      {{"Dana"}, "  dana ", "", true},
      {{"Dana"}, "Dana Smith", "", false},
      {{"Dana Smith"}, std::nullopt, "Smith said Dana would", true},
      {{"Anna Lena"}, "ANNA-LENA", "", true},
      {{"José Ñúñez"}, "   ", "ask jose nunez", true},
      {{"Dana"}, std::nullopt, "Let's ask Dana.", true},
      {{"Dana"}, std::nullopt, "Danasoft", false},
      {{"  ", "..."}, "...", "... ", false},
      {{}, "Dana", "Dana", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segmentMentions(c.names, segment("s", 0, c.text, c.speaker)), c.mentions)
        << c.names.size() << " " << c.speaker.value_or("-") << " / " << c.text;
  }
}

TEST(PersonMentionsTest, TheFirstMentionIsByIndex) {
  const std::vector<Segment> segments = {segment("s5", 5, "Dana here"), segment("s2", 2, "nobody"),
                                         segment("s9", 9, "Dana again")};
  EXPECT_EQ(firstMention({"Dana"}, segments), SegmentID("s5"));
  EXPECT_EQ(firstMention({"Eve"}, segments), std::nullopt);
  EXPECT_EQ(firstMention({"Dana"}, {}), std::nullopt);
}

}  // namespace
}  // namespace tessary::memory
