#include "App/Dictation/NotchPreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

std::shared_ptr<MemoryPreferenceStore> storeWith(std::optional<json::Json> after,
                                                 std::optional<json::Json> opacity) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  if (after) store->setValue(NotchPreferences::kAfterDictationKey, *after);
  if (opacity) store->setValue(NotchPreferences::kBackgroundOpacityKey, *opacity);
  return store;
}

TEST(NotchPreferences, NothingStoredGivesDefaultsAndWritesNothing) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  NotchPreferences preferences(store);
  EXPECT_EQ(preferences.afterDictation(), DictationResultClose::closeAutomatically);
  EXPECT_DOUBLE_EQ(preferences.backgroundOpacity(), 0.8);
  EXPECT_EQ(store->writeCount(), 0);
}

TEST(NotchPreferences, LoadsAfterDictationOnlyFromExactRawValues) {
  struct Case {
    json::Json stored;
    DictationResultClose expected;
  };
  const Case cases[] = {
      {"polish", DictationResultClose::keepForPolish},
      {"manual", DictationResultClose::keepUntilClosed},
      {"auto", DictationResultClose::closeAutomatically},
      {"Manual", DictationResultClose::closeAutomatically},
      {"keepUntilClosed", DictationResultClose::closeAutomatically},
      {"", DictationResultClose::closeAutomatically},
      {3, DictationResultClose::closeAutomatically},
  };
  for (const auto& c : cases) {
    NotchPreferences preferences(storeWith(c.stored, std::nullopt));
    EXPECT_EQ(preferences.afterDictation(), c.expected) << c.stored.dump();
  }
}

TEST(NotchPreferences, LoadsOpacityClampedAndFallsBackForNonNumbers) {
  struct Case {
    json::Json stored;
    double expected;
  };
  const Case cases[] = {
      {0.1, 0.3}, {5, 1.0}, {0.3, 0.3}, {1.0, 1.0}, {0.55, 0.55}, {"0.5", 0.8}, {true, 0.8}, {nullptr, 0.8},
  };
  for (const auto& c : cases) {
    NotchPreferences preferences(storeWith(std::nullopt, c.stored));
    EXPECT_DOUBLE_EQ(preferences.backgroundOpacity(), c.expected) << c.stored.dump();
  }
}

TEST(NotchPreferences, AssigningOpacityClampsPropertyAndStoreAndTellsObservers) {
  struct Case {
    double assigned;
    double expected;
    int notifications;
  };
  const Case cases[] = {
      {1.7, 1.0, 2},
      {-std::numeric_limits<double>::infinity(), 0.8, 2},
      {std::numeric_limits<double>::quiet_NaN(), 0.8, 2},
      {0.55, 0.55, 1},
  };
  for (const auto& c : cases) {
    auto store = std::make_shared<MemoryPreferenceStore>();
    NotchPreferences preferences(store);
    int told = 0;
    auto token = preferences.observeWillChange([&] { ++told; });
    preferences.setBackgroundOpacity(c.assigned);
    EXPECT_DOUBLE_EQ(preferences.backgroundOpacity(), c.expected) << c.assigned;
    EXPECT_DOUBLE_EQ(store->value(NotchPreferences::kBackgroundOpacityKey)->get<double>(), c.expected);
    EXPECT_EQ(told, c.notifications) << c.assigned;
  }
}

TEST(NotchPreferences, AssigningTheSameAfterDictationStillWritesAndTells) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  NotchPreferences preferences(store);
  int told = 0;
  auto token = preferences.observeWillChange([&] {
    // Observers run before the new value is stored.
    EXPECT_EQ(preferences.afterDictation(), DictationResultClose::closeAutomatically);
    ++told;
  });
  preferences.setAfterDictation(DictationResultClose::closeAutomatically);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store->value(NotchPreferences::kAfterDictationKey), json::Json("auto"));
  token.reset();
  preferences.setAfterDictation(DictationResultClose::keepUntilClosed);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store->value(NotchPreferences::kAfterDictationKey), json::Json("manual"));
}

TEST(NotchPreferences, ScratchSuitesFollowTheNormalisedFolder) {
  auto direct = scratchSuiteName(std::filesystem::path("/tmp/scratch/support"));
  auto stepped = scratchSuiteName(std::filesystem::path("/tmp/scratch/other/../support/./"));
  auto other = scratchSuiteName(std::filesystem::path("/tmp/elsewhere/support"));
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, *stepped);
  EXPECT_NE(*direct, *other);
  EXPECT_EQ(direct->rfind("ai.brakwell.tessary.notch.scratch.", 0), 0u);
  EXPECT_EQ(direct->size(), std::string("ai.brakwell.tessary.notch.scratch.").size() + 16);
  EXPECT_FALSE(scratchSuiteName(std::nullopt));
}

TEST(NotchPreferences, MakeDefaultsPrefersScratchThenTestSuiteThenStandard) {
  std::vector<std::string> opened;
  auto standard = std::make_shared<MemoryPreferenceStore>();
  bool suitesOpen = true;
  PreferenceSuites suites{
      [&](const std::string& name) -> std::shared_ptr<PreferenceStore> {
        opened.push_back(name);
        return suitesOpen ? std::make_shared<MemoryPreferenceStore>() : nullptr;
      },
      [&] { return standard; }};

  EXPECT_NE(makeDefaults(std::filesystem::path("/tmp/s"), true, suites), standard);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], *scratchSuiteName(std::filesystem::path("/tmp/s")));

  opened.clear();
  auto first = makeDefaults(std::nullopt, true, suites);
  auto second = makeDefaults(std::nullopt, true, suites);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].rfind("tessary.notch.", 0), 0u);
  EXPECT_NE(opened[0], opened[1]);
  EXPECT_NE(first, standard);

  opened.clear();
  EXPECT_EQ(makeDefaults(std::nullopt, false, suites), standard);
  EXPECT_TRUE(opened.empty());

  suitesOpen = false;
  EXPECT_EQ(makeDefaults(std::filesystem::path("/tmp/s"), true, suites), standard);
}

}  // namespace
}  // namespace tessary
