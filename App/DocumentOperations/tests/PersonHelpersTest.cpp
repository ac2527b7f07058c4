#include "App/DocumentOperations/PersonHelpers.h"

#include <gtest/gtest.h>

#include "App/AppModel/Model/RelativeDayLabel.h"
#include "Core/Runtime/Clock.h"
#include "LibraryFixture.h"

namespace tessary::docops::testing {
namespace {

Node commitmentNode(std::optional<std::string> owedBy, std::optional<std::string> owedTo, bool done = false,
                    std::optional<Date> due = std::nullopt) {
  Commitment c;
  c.text = "Send the deck";
  c.owedBy = std::move(owedBy);
  c.owedTo = std::move(owedTo);
  c.done = done;
  c.due = due;
  return Node{NodeID("node_1"), c.text, NodePayload(c), Confidence::certain, NodeStatus::confirmed,
              Date::fromReferenceSeconds(0), Date::fromReferenceSeconds(0)};
}

const std::set<std::string> kAliases{"i", "me", "myself", "my", "sam lee", "sam"};

TEST(PersonHelpers, OpenCommitmentsWithTheUser) {
  struct Case {
    std::optional<std::string> by, to;
    bool done, open;
  };
  for (const auto& c : std::vector<Case>{{"me", "Dana", false, true},
                                         {"Dana", " ME ", false, true},
                                         {"Dana", "Lee", false, false},
                                         {std::nullopt, std::nullopt, false, false},
                                         {"  ", "Dana", false, true},
                                         {"me", "Dana", true, false}}) {
    EXPECT_EQ(isOpenCommitmentWithUser(commitmentNode(c.by, c.to, c.done), kAliases), c.open)
        << c.by.value_or("none") << " / " << c.to.value_or("none");
  }
  EXPECT_EQ(openCommitmentsWithUser({commitmentNode("me", "Dana"), commitmentNode("Dana", "Lee")}, kAliases).size(), 1u);
}

TEST(PersonHelpers, FingerprintAndBriefLines) {
  EXPECT_EQ(commitmentFingerprintLine(commitmentNode("Dana", std::nullopt)),
            "node_1\x02Send the deck\x02" "Dana\x02-\x02-\x02" "false");
  EXPECT_EQ(commitmentFingerprintLine(commitmentNode("Dana", "me", true, Date::fromUnixSeconds(1700000000))),
            "node_1\x02Send the deck\x02" "Dana\x02me\x02" "1700000000.0\x02true");
  auto due = [](Date) { return std::string("Due Friday"); };
  EXPECT_EQ(briefCommitmentLine(commitmentNode("me", "Dana"), "Dana", kAliases, due),
            "- Send the deck (you owe Dana; open)");
  EXPECT_EQ(briefCommitmentLine(commitmentNode("Dana", std::nullopt, false, Date::fromUnixSeconds(1)), "Dana", kAliases, due),
            "- Send the deck (Dana owes you; open, due friday)");
  EXPECT_EQ(briefCommitmentLine(commitmentNode("Dana", "Lee", true), "Dana", kAliases, due),
            "- Send the deck (Dana is involved; done)");
}

TEST(PersonHelpers, NamesScreensAndFiles) {
  const std::vector<PersonSurfaces> people{{"p1", {"Sarah Chen"}}, {"p2", {"Tom Baker"}}};
  EXPECT_TRUE(nameDenotesPerson("Sarah", people, "p1"));
  EXPECT_FALSE(nameDenotesPerson("Tom", people, "p1"));
  EXPECT_FALSE(nameDenotesPerson("Nobody", people, "p1"));
  EXPECT_EQ(libraryScreen("dictation"), app::Screen::dictations);
  EXPECT_EQ(libraryScreen("meeting"), app::Screen::scribe);
  EXPECT_EQ(libraryScreen("import"), app::Screen::transcripts);
  EXPECT_EQ(libraryScreen(std::nullopt), app::Screen::transcripts);

  const auto folder = fs::temp_directory_path() / ("docops-text-" + newUUIDText());
  fs::create_directories(folder);
  files::writeFileAtomically(folder / "ok.md", "\n  Hello.  \n");
  files::writeFileAtomically(folder / "bad.md", std::string("\xff\xfe", 2));
  EXPECT_EQ(readTrimmedText(folder / "ok.md"), "Hello.");
  EXPECT_EQ(readTrimmedText(folder / "bad.md"), "");
  EXPECT_EQ(readTrimmedText(folder / "missing.md"), "");
  fs::remove_all(folder);
}

TEST(PersonHelpers, TimelineRowsBecomeTouches) {
  const Date now = Clock::current()->wallNow();
  const Date earlier = now.adding(-40 * 86400);
  const std::vector<app::CitedRecording> rows{
      {"doc-1", now, "meeting", "Standup", "Mentioned", "seg-1", 4},
      {"doc-2", earlier, "dictation", "Memo", "Owes the deck", "seg-2", 0},
      {"doc-3", earlier, "meeting", "Review", "Mentioned", "seg-3", 7},
      {"doc-4", earlier, "import", "Call", "", "seg-4", 1}};

  const auto meetings = meetingRowsOnly(rows);
  ASSERT_EQ(meetings.size(), 2u);
  EXPECT_EQ(meetings[0].key, "doc-1");
  EXPECT_EQ(meetings[1].key, "doc-3");

  const auto touches = personTimelineTouches(rows, 0, 2);
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0], (Vault::Touch{"Today", "Standup", "Mentioned", now, "doc-1", "meeting", "seg-1"}));
  EXPECT_EQ(touches[1], (Vault::Touch{app::relativeDayLabel(earlier), "Memo", "Owes the deck", earlier, "doc-2",
                                      "dictation", "seg-2"}));
  struct Range {
    std::size_t first, last, count;
  };
  for (const auto& r : std::vector<Range>{{2, 4, 2}, {3, 99, 1}, {4, 8, 0}, {9, 2, 0}, {1, 1, 0}}) {
    const auto some = personTimelineTouches(rows, r.first, r.last);
    EXPECT_EQ(some.size(), r.count) << r.first << ".." << r.last;
    if (!some.empty()) EXPECT_EQ(some[0].docID, rows[r.first].key);
  }
}

}  // namespace
}  // namespace tessary::docops::testing
