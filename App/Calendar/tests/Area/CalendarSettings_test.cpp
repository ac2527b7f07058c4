#include "App/Calendar/Area/CalendarSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"

namespace tessary::calendar {
namespace {

namespace fs = std::filesystem;
using K = CalendarProviderKind;

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("calset-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(const std::string& text) { std::ofstream(dir_ / kCalendarSettingsFile) << text; }
  std::string bytes() { return files::readFile(dir_ / kCalendarSettingsFile); }
  fs::path dir_;
};

TEST(CalendarSelection, KeysAndQueries) {
  const CalendarSelection selection{{"eventkit|C1", "fake|X", "A"}, {"eventkit|C1"}};
  EXPECT_EQ(selection.enabledCalendarIDs(K::eventkit), (std::set<std::string>{"C1"}));
  EXPECT_TRUE(selection.includes(K::fake, "X"));
  EXPECT_FALSE(selection.includes(K::eventkit, "A"));
  EXPECT_TRUE(selection.hasLegacyBareIDs());
  EXPECT_EQ(CalendarSelection{}.newlyDiscovered({"a", "b", "a"}), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(selection.newlyDiscovered({"eventkit|C1", "eventkit|C2"}), (std::vector<std::string>{"eventkit|C2"}));
  const auto scoped = CalendarSelection{{"A", "eventkit|A", "fake|X"}, {"A", "B"}}.scopingLegacyIDs(K::eventkit);
  EXPECT_EQ(scoped.enabled, (std::set<std::string>{"eventkit|A", "fake|X"}));
  EXPECT_EQ(scoped.known, (std::set<std::string>{"eventkit|A", "eventkit|B"}));
}

TEST(CalendarSelection, TogglingMakesEveryListedCalendarKnown) {
  const std::vector<std::string> listed = {"eventkit|A", "eventkit|B", "eventkit|C"};
  const auto off = toggledSelection(std::nullopt, listed, "eventkit|B", false);
  EXPECT_EQ(off.enabled, (std::set<std::string>{"eventkit|A", "eventkit|C"}));
  EXPECT_EQ(off.known, (std::set<std::string>{"eventkit|A", "eventkit|B", "eventkit|C"}));

  const CalendarSelection stored{{"eventkit|A"}, {"eventkit|A"}};
  const auto withD = toggledSelection(stored, {"eventkit|A", "eventkit|D"}, "eventkit|A", false);
  EXPECT_TRUE(withD.enabled.empty());
  EXPECT_TRUE(withD.known.contains("eventkit|D"));
  EXPECT_EQ(toggledSelection(stored, {}, "eventkit|Z", true).enabled, (std::set<std::string>{"eventkit|A", "eventkit|Z"}));
}

TEST(CalendarSettings, Labels) {
  EXPECT_EQ(CalendarSettings::reminderLabel(std::nullopt), "Off");
  EXPECT_EQ(CalendarSettings::reminderLabel(0), "At start");
  EXPECT_EQ(CalendarSettings::reminderLabel(1), "1 minutes before");
  EXPECT_EQ(CalendarSettings::reminderLabel(10), "10 minutes before");
  EXPECT_EQ(CalendarSettings::reminderShortLabel(15), "15 min");
  EXPECT_EQ(CalendarSettings::reminderChoices().size(), 5u);
}

TEST_F(SettingsFolder, FileContentsDecideWhatIsRead) {
  const struct {
    const char* text;
    bool readable;
  } cases[] = {{R"({"remindForAllDay":false})", true},
               {R"({"remindForAllDay":true,"selection":null,"reminderMinutes":null})", true},
               {R"({"remindForAllDay":false,"selection":{"enabled":["eventkit|A"],"known":[]},"reminderMinutes":5})",
                true},
               {R"({})", false},
               {R"({"selection":{"enabled":[],"known":[]}})", false},
               {R"({"remindForAllDay":false,"selection":{"enabled":[]}})", false},
               {R"({"remindForAllDay":"no"})", false},
               {"", false},
               {"[", false}};
  for (const auto& c : cases) {
    put(c.text);
    const auto loaded = loadCalendarSettings(dir_, K::eventkit);
    EXPECT_EQ(!loaded.unreadable, c.readable) << c.text;
    if (!c.readable) {
      EXPECT_EQ(loaded.settings, CalendarSettings{}) << c.text;
      EXPECT_TRUE(loaded.storeProblem) << c.text;
      EXPECT_EQ(bytes(), c.text);
    }
  }
  fs::remove(dir_ / kCalendarSettingsFile);
  const auto none = loadCalendarSettings(dir_, K::eventkit);
  EXPECT_FALSE(none.unreadable);
  EXPECT_EQ(none.settings, CalendarSettings{});
}

TEST_F(SettingsFolder, LegacyBareIdsAreCarriedOverAndWrittenBack) {
  put(R"({"remindForAllDay":false,"selection":{"enabled":["A"],"known":["A","B","fake|X"]}})");
  const auto loaded = loadCalendarSettings(dir_, K::eventkit);
  ASSERT_TRUE(loaded.settings.selection);
  EXPECT_EQ(loaded.settings.selection->enabled, (std::set<std::string>{"eventkit|A"}));
  EXPECT_EQ(loaded.settings.selection->known, (std::set<std::string>{"eventkit|A", "eventkit|B", "fake|X"}));
  EXPECT_EQ(loaded.logLine, "[calendar] migrated 1 enabled / 3 known selection ids to provider scope eventkit");
  EXPECT_EQ(readCalendarSettings(dir_), loaded.settings);

  put(R"({"remindForAllDay":false,"selection":{"enabled":["A"],"known":["A"]}})");
  const auto failed = loadCalendarSettings(dir_, K::eventkit, [](std::string_view step, const fs::path&) {
    if (step == "write") throw std::runtime_error("disk full");
  });
  EXPECT_EQ(failed.settings.selection->enabled, (std::set<std::string>{"eventkit|A"}));
  EXPECT_EQ(failed.storeProblem,
            "Your calendar choices were carried over for this session but couldn’t be saved, so Tessary will carry "
            "them over again next time.");
  EXPECT_TRUE(failed.logLine->starts_with("[calendar] selection migration not persisted: "));
  EXPECT_EQ(bytes(), R"({"remindForAllDay":false,"selection":{"enabled":["A"],"known":["A"]}})");
}

TEST_F(SettingsFolder, SaveRefusesWhileUnreadableAndReportsWriteFailures) {
  put("garbage");
  const CalendarSettings settings{CalendarSelection{{"eventkit|A"}, {"eventkit|A"}}, 10, true};
  EXPECT_EQ(saveCalendarSettings(dir_, settings, true),
            app::PeopleWrite::refused("Your calendar settings couldn’t be read, so nothing was changed."));
  EXPECT_EQ(bytes(), "garbage");

  const auto failed = saveCalendarSettings(dir_, settings, false, [](std::string_view step, const fs::path&) {
    if (step == "write") throw std::runtime_error("disk full");
  });
  EXPECT_TRUE(failed.isRefusal());
  EXPECT_TRUE(failed.sentence.starts_with(
      "That calendar setting couldn’t be saved: Your calendar settings couldn’t be saved: "));
  EXPECT_EQ(bytes(), "garbage");

  EXPECT_EQ(saveCalendarSettings(dir_ / "new", settings, false), app::PeopleWrite::saved());
  EXPECT_EQ(readCalendarSettings(dir_ / "new"), settings);
  EXPECT_EQ(json::parse(files::readFile(dir_ / "new" / kCalendarSettingsFile)).value("reminderMinutes", 0), 10);
}

TEST(CalendarSettings, ReminderProblemMakesAPartialResultOnlyWithRemindersOn) {
  CalendarSettings off;
  EXPECT_EQ(resultWithReminderProblem(off, "x"), app::PeopleWrite::saved());
  CalendarSettings on;
  on.reminderMinutes = 5;
  EXPECT_EQ(resultWithReminderProblem(on, "x"), app::PeopleWrite::partial("x"));
  EXPECT_EQ(resultWithReminderProblem(on, std::nullopt), app::PeopleWrite::saved());
}

}  // namespace
}  // namespace tessary::calendar
