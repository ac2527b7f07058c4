#include "App/Dictation/PreferencesFileStore.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessary {
namespace {

std::filesystem::path freshFolder() {
  auto folder = std::filesystem::temp_directory_path() / ("notch-prefs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(PreferencesFileStore, ChoicesSurviveIntoTheNextRun) {
  auto file = freshFolder() / "preferences.json";
  {
    NotchPreferences preferences(
        std::make_shared<PreferencesFileStore>(std::make_shared<platform::PreferencesFile>(file)));
    preferences.setAfterDictation(DictationResultClose::keepForPolish);
    preferences.setBackgroundOpacity(0.1);
  }
  NotchPreferences again(std::make_shared<PreferencesFileStore>(std::make_shared<platform::PreferencesFile>(file)));
  EXPECT_EQ(again.afterDictation(), DictationResultClose::keepForPolish);
  EXPECT_DOUBLE_EQ(again.backgroundOpacity(), 0.3);
}

TEST(PreferencesFileStore, AnUnreadableFileIsNeitherReadNorReplaced) {
  auto file = freshFolder() / "preferences.json";
  std::ofstream(file) << "[1, 2";
  NotchPreferences preferences(
      std::make_shared<PreferencesFileStore>(std::make_shared<platform::PreferencesFile>(file)));
  EXPECT_DOUBLE_EQ(preferences.backgroundOpacity(), 0.8);
  preferences.setBackgroundOpacity(0.5);  // logged, kept for this run
  EXPECT_DOUBLE_EQ(preferences.backgroundOpacity(), 0.5);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "[1, 2");
}

TEST(PreferencesFileStore, ATestProcessNeverReachesTheUsersFile) {
  auto environment = applicationNotchEnvironment();
  ASSERT_TRUE(environment.isTestProcess);
  auto store = makeDefaults(environment.supportDirectoryOverride, environment.isTestProcess, environment.suites);
  EXPECT_NE(dynamic_cast<MemoryPreferenceStore*>(store.get()), nullptr);
}

}  // namespace
}  // namespace tessary
