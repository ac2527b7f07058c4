#include "App/DiagnosticCommands/Support/VerbHelpers.h"

#include <gtest/gtest.h>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

TEST(VerbHelpers, LinesOnTheirStreams) {
  OutputCapture capture;
  writeProgress(0.5);
  writeIndentedError("oops");
  printPermission("Microphone", true);
  printPermission("Accessibility permission", false);
  EXPECT_EQ(capture.err(), "\r  progress 50%     oops\n");
  EXPECT_EQ(capture.out(),
            "Microphone          : ✓ granted\n"
            "Accessibility permis: ✗ not granted\n");
}

TEST(VerbHelpers, PermissionNamesCountCharactersNotBytes) {
  EXPECT_EQ(permissionLine("Mikrofonzugriff für", true), "Mikrofonzugriff für : ✓ granted\n");
}

TEST(VerbHelpers, SpeechModelFamily) {
  for (const char* code : {"EN-us", "pt-BR", "de", "es", "fr", "it"}) EXPECT_EQ(speechModelFamily(code), "latin") << code;
  for (const char* code : {"ja", "nl", ""}) EXPECT_EQ(speechModelFamily(code), "multilingual") << code;
}

TEST(VerbHelpers, VisibleScalarsDropWhiteSpaceAndControls) {
  EXPECT_EQ(visibleScalars(" a\tb\nc\u00a0d\u2003e\x01"), "abcde");
  EXPECT_EQ(visibleScalars(" \n\t"), "");
  EXPECT_EQ(visibleScalars("héllo"), "héllo");
}

Node factNode(const char* text, std::optional<Date> saidAt, Date created, Date updated) {
  return Node{NodeID("n"), text, Fact{text, "preference", std::nullopt, saidAt}, Confidence(1), NodeStatus::confirmed,
              created, updated};
}

TEST(VerbHelpers, FactLinesAndDateSort) {
  const DateFormatting iso = [](Date date) { return std::to_string(static_cast<long long>(date.sinceReference)); };
  EXPECT_EQ(nodeLine(factNode("likes tea", Date{5}, Date{1}, Date{1}), iso), "  [preference] 5 — likes tea\n");
  EXPECT_EQ(nodeLine(factNode("likes tea", std::nullopt, Date{9}, Date{1}), iso), "  [preference] 9 — likes tea\n");
  Node person{NodeID("p"), "Ada", Person{}, Confidence(1), NodeStatus::confirmed, Date{1}, Date{1}};
  EXPECT_EQ(nodeLine(person, iso), "  Ada\n");

  std::vector<Node> nodes{factNode("old", {}, Date{1}, Date{30}), factNode("new", {}, Date{3}, Date{10}),
                          factNode("mid", {}, Date{2}, Date{20})};
  sortNodesByDate(nodes, NodeDate::createdAt);
  EXPECT_EQ(nodes[0].label + nodes[1].label + nodes[2].label, "newmidold");
  sortNodesByDate(nodes, NodeDate::updatedAt);
  EXPECT_EQ(nodes[0].label + nodes[1].label + nodes[2].label, "oldmidnew");
}

TEST(VerbHelpers, MediumDatesFollowTheLocale) {
  const auto format = mediumDateFormatter();
  EXPECT_FALSE(format(Date::fromUnixSeconds(1'700'000'000)).empty());
}

}  // namespace
}  // namespace tessary::headless
