#include "App/Shell/Rules/Updates.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessary::shell {
namespace {

using namespace std::chrono_literals;

TEST(UpdatesTest, FeedIsConfiguredOnlyForHttpsWithAHostAndAKey) {
  struct Case {
    const char* url;
    const char* key;
    bool configured;
  };
  const Case cases[] = {
      {"https://updates.example.org/appcast.xml", "key", true},
      {"https://updates.example.org:8443", "key", true},
      {"http://updates.example.org/appcast.xml", "key", false},
      {"HTTPS://updates.example.org/", "key", false},
      {"https:///appcast.xml", "key", false},
      {"https://updates.example.org/appcast.xml", "", false},
      {"", "key", false},
      {"https://up dates.example.org/", "key", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isUpdateFeedConfigured(c.url, c.key), c.configured) << c.url;
}

TEST(UpdatesTest, BestUpdateIsTheGreatestIntegerAboveTheCurrentBuild) {
  const std::vector<FeedItem> items = {{"12"}, {"15"}, {"15"}, {"1.2"}};
  EXPECT_EQ(bestUpdate(items, "14"), 1u);
  EXPECT_EQ(bestUpdate(items, "15"), std::nullopt);
  EXPECT_EQ(bestUpdate({{"1.2"}, {"3"}}, "not a number"), 1u);
  EXPECT_EQ(bestUpdate({}, "1"), std::nullopt);
  EXPECT_EQ(parseBuildNumber("+7"), 7);
  EXPECT_EQ(parseBuildNumber("-7"), -7);
  EXPECT_EQ(parseBuildNumber("99999999999999999999"), std::nullopt);
  EXPECT_EQ(parseBuildNumber("7a"), std::nullopt);
}

struct Poll {
  std::function<void()> fn;
  std::chrono::milliseconds after{};
};

TEST(UpdatesTest, GateHoldsUntilTwoQuietChecksInARow) {
  bool busy = true;
  std::vector<std::string> log;
  std::shared_ptr<Poll> next;
  int installs = 0;
  UpdateInstallGate gate(
      [&] { return busy; }, [] { return std::vector<std::string>{"finishing your recording", "Another recording"}; },
      [&](std::chrono::milliseconds after, std::function<void()> fn) {
        next = std::make_shared<Poll>(Poll{std::move(fn), after});
        auto held = next;
        return [held] { held->fn = nullptr; };
      },
      5000ms, [&](const std::string& line) { log.push_back(line); });
  auto tick = [&] {
    auto poll = next;
    next = nullptr;
    ASSERT_TRUE(poll && poll->fn);
    EXPECT_EQ(poll->after, 5000ms);
    poll->fn();
  };

  EXPECT_TRUE(gate.holdIfBusy([&] { ++installs; }));
  EXPECT_EQ(log.at(0), "[Updater] install held until this finishes: finishing your recording, Another recording");
  tick();  // still busy
  busy = false;
  tick();  // quiet 1
  busy = true;
  tick();  // busy again: the count restarts
  busy = false;
  tick();  // quiet 1
  EXPECT_EQ(installs, 0);
  tick();  // quiet 2
  EXPECT_EQ(installs, 1);
  EXPECT_FALSE(gate.holding());
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(log.back(), "[Updater] work finished; resuming the held install");

  EXPECT_FALSE(gate.holdIfBusy([&] { ++installs; }));  // nothing busy: not held
}

TEST(UpdatesTest, ANewHoldReplacesTheHeldInstall) {
  bool busy = true;
  std::function<void()> poll;
  int first = 0, second = 0;
  UpdateInstallGate gate([&] { return busy; }, [] { return std::vector<std::string>{}; },
                         [&](std::chrono::milliseconds, std::function<void()> fn) {
                           poll = std::move(fn);
                           return [] {};
                         },
                         5000ms, [](const std::string&) {});
  gate.holdIfBusy([&] { ++first; });
  gate.holdIfBusy([&] { ++second; });
  busy = false;
  for (int i = 0; i < 2; ++i) {
    auto fn = std::move(poll);
    fn();
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace tessary::shell
