#include "App/Calendar/Area/EventNotes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "App/AppModel/Model/EventTexts.h"
#include "App/AppModel/Model/SideStores.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::calendar {
namespace {

namespace fs = std::filesystem;

class NotesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    stores_.supportDirectory = fs::temp_directory_path() / ("notes-" + std::to_string(::getpid()) + "-" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(stores_.supportDirectory);
  }
  void TearDown() override { fs::remove_all(stores_.supportDirectory); }
  StringMap fileMap(std::string_view name) {
    return *app::readStringDictionarySidecar("x", stores_.supportDirectory / name);
  }
  CalendarSideStores stores_;
};

Vault::Event providerEvent(std::string title, std::string eventID, double start, std::string day = "14") {
  Vault::Event event;
  event.title = std::move(title);
  event.month = "DEC";
  event.day = std::move(day);
  event.time = "9:00 AM";
  event.providerKey = CalendarEventKey{CalendarProviderKind::eventkit, "C", std::move(eventID), Date::fromUnixSeconds(start)};
  return event;
}

TEST_F(NotesFolder, NotesGoToTheRecordOrUnderTheSeededKey) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  stores_.userEventStore = {{{"id", uuid}, {"title", "Mine"}, {"notes", "old"}}};
  stores_.eventKeySeeds = {{"row1", "eventkit|C|E|5"}};

  storeEventNotes(stores_, "0f8fad5b-d9cb-469f-a165-70867728950e", {});
  EXPECT_EQ(stores_.userEventStore[0].at("notes"), "");
  storeEventNotes(stores_, "row1", {"a", "b\nc"});
  EXPECT_EQ(stores_.eventNotes.at("eventkit|C|E|5"), "a\nb\nc");
  EXPECT_EQ(fileMap(app::sidecar::kEventNotes).at("eventkit|C|E|5"), "a\nb\nc");
  storeEventNotes(stores_, "row1", {});
  EXPECT_FALSE(stores_.eventNotes.contains("eventkit|C|E|5"));
  EXPECT_TRUE(fileMap(app::sidecar::kEventNotes).empty());
  storeEventNotes(stores_, "unknown", {"x"});
  EXPECT_TRUE(stores_.eventNotes.empty());
}

TEST_F(NotesFolder, UnreadableNotesRefuseProviderNotesButNotAppCreatedOnes) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  stores_.userEventStore = {{{"id", uuid}, {"title", "Mine"}}};
  stores_.eventKeySeeds = {{"row1", "k"}};
  stores_.eventNotesUnreadable = true;
  fs::create_directories(stores_.supportDirectory);
  std::ofstream(stores_.supportDirectory / app::sidecar::kEventNotes) << "broken";
  EXPECT_THROW(storeEventNotes(stores_, "row1", {"x"}), SidecarError);
  EXPECT_EQ(files::readFile(stores_.supportDirectory / app::sidecar::kEventNotes), "broken");
  EXPECT_TRUE(stores_.eventNotes.empty());
  EXPECT_NO_THROW(storeEventNotes(stores_, uuid, {"x"}));
  EXPECT_EQ(stores_.userEventStore[0].at("notes"), "x");

  stores_.faultHook = [](std::string_view step, const fs::path&) {
    if (step == "write") throw std::runtime_error("disk full");
  };
  EXPECT_THROW(storeEventNotes(stores_, uuid, {"y"}), SidecarError);
  EXPECT_EQ(stores_.userEventStore[0].at("notes"), "x");
}

TEST_F(NotesFolder, TitlesOfAppCreatedAndProviderEvents) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  stores_.userEventStore = {{{"id", uuid}, {"title", "Mine"}}};
  stores_.eventKeySeeds = {{"row1", "eventkit|C|E|5"}};
  storeEventTitle(stores_, uuid, "  New  ");
  EXPECT_EQ(stores_.userEventStore[0].at("title"), "New");
  storeEventTitle(stores_, "row1", "Renamed");
  EXPECT_EQ(fileMap(app::sidecar::kTitleOverrides).at("eventkit|C|E|5"), "Renamed");
  storeEventTitle(stores_, "row1", "   ");
  EXPECT_EQ(stores_.titleOverrides.at("eventkit|C|E|5"), "Renamed");
  stores_.titleOverridesUnreadable = true;
  try {
    storeEventTitle(stores_, "row1", "Again");
    FAIL();
  } catch (const SidecarError& error) {
    EXPECT_EQ(error.name(), "renamed titles");
  }
}

TEST_F(NotesFolder, DraftsAndKeys) {
  StringMap drafts;
  EXPECT_TRUE(setDraft(drafts, "k", "x"));
  EXPECT_FALSE(setDraft(drafts, "k", "x"));
  EXPECT_TRUE(setDraft(drafts, "k", ""));
  EXPECT_FALSE(setDraft(drafts, "k", ""));
  auto event = providerEvent("Standup", "E", 5);
  EXPECT_EQ(eventNotesKey(event), "ek:eventkit|C|E|5");
  EXPECT_EQ(durableEventKey(event, stores_), "eventkit|C|E|5");
  stores_.eventKeySeeds[event.id] = "seeded";
  EXPECT_EQ(durableEventKey(event, stores_), "seeded");
  event.providerKey.reset();
  EXPECT_EQ(eventNotesKey(event), "slot:event:DEC:14:9:00 AM:standup");
}

TEST_F(NotesFolder, LegacyKeysMoveWhenUnambiguous) {
  const auto single = providerEvent("Review", "R", 100);
  const auto twinA = providerEvent("Sync", "S1", 200);
  const auto twinB = providerEvent("Sync", "S2", 300);
  const auto taken = providerEvent("Taken", "T", 400, "15");
  const std::string legacySingle = app::durableEventKeyString(single);
  const std::string legacyTwin = app::durableEventKeyString(twinA);
  const std::string legacyTaken = app::durableEventKeyString(taken);
  stores_.eventNotes = {{legacySingle, "prep"}, {legacyTwin, "ambiguous"}, {legacyTaken, "old"},
                        {"eventkit|C|T|400", "current"}};
  stores_.titleOverrides = {{legacySingle, "Better title"}};
  const auto result = migrateLegacyEventKeys(stores_, {single, twinA, twinB, taken}, {});
  EXPECT_EQ(stores_.eventNotes.at("eventkit|C|R|100"), "prep");
  EXPECT_FALSE(stores_.eventNotes.contains(legacySingle));
  EXPECT_EQ(stores_.titleOverrides.at("eventkit|C|R|100"), "Better title");
  EXPECT_EQ(stores_.eventNotes.at(legacyTaken), "old");
  EXPECT_EQ(result.unresolved, (std::vector<std::string>{legacyTwin}));
  EXPECT_EQ(result.storeProblem,
            "Notes you wrote before this update match 1 event that now looks like more than one meeting. They've "
            "been kept, but Tessary can't tell which meeting they belong to.");
  EXPECT_TRUE(result.notesMoved);
  EXPECT_TRUE(result.titlesMoved);
  EXPECT_EQ(fileMap(app::sidecar::kEventNotes).at("eventkit|C|R|100"), "prep");

  stores_.eventNotesUnreadable = true;
  stores_.eventNotes[legacySingle] = "again";
  EXPECT_FALSE(migrateLegacyEventKeys(stores_, {single}, {}).notesMoved);
}

TEST_F(NotesFolder, RenamedEventFindsItsLegacyKeyThroughTheProviderTitle) {
  auto renamed = providerEvent("My name", "R", 100);
  renamed.localAlias = "My name";
  auto original = renamed;
  original.title = "Provider name";
  stores_.eventNotes = {{app::durableEventKeyString(original), "prep"}};
  const auto result = migrateLegacyEventKeys(stores_, {renamed}, {{"eventkit|C|R|100", "Provider name"}});
  EXPECT_TRUE(result.notesMoved);
  EXPECT_EQ(stores_.eventNotes.at("eventkit|C|R|100"), "prep");
}

}  // namespace
}  // namespace tessary::calendar
