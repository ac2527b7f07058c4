#include "Core/System/MemoryPressureMonitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using Level = MemoryPressureLevel;
namespace fs = std::filesystem;

std::string meminfo(long totalKB, long availableKB) {
  return "MemTotal:       " + std::to_string(totalKB) +
         " kB\nMemFree:         1000 kB\nMemAvailable:   " + std::to_string(availableKB) +
         " kB\nBuffers:          10 kB\n";
}

TEST(MemoryPressureMonitorTest, LevelFromMeminfo) {
  struct Case {
    std::string text;
    std::optional<Level> expected;
  };
  const Case cases[] = {
      {meminfo(1000000, 500000), std::nullopt},
      {meminfo(1000000, 100000), std::nullopt},  // exactly 10 %: not below
      {meminfo(1000000, 99999), Level::warning},
      {meminfo(1000000, 50000), Level::warning},
      {meminfo(1000000, 49999), Level::critical},
      {meminfo(1000000, 0), Level::critical},
      {"MemTotal:       1000000 kB\nMemFree:  10 kB\n", std::nullopt},  // no MemAvailable
      {"MemAvailable:   10 kB\n", std::nullopt},
      {meminfo(0, 0), std::nullopt},
      {"MemTotalX:  1000000 kB\nMemAvailable:  10 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryPressureMonitor::levelFromMeminfo(c.text, 0.10, 0.05), c.expected) << c.text;
  }
}

class EventLog {
 public:
  void record(Level level) {
    std::lock_guard lock(mutex_);
    events_.push_back(level);
    changed_.notify_all();
  }
  bool waitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return events_.size() >= count; });
  }
  std::vector<Level> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Level> events_;
};

class MemoryPressureFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessary-meminfo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the file in one step so the poller never reads half of it.
  void writeMeminfo(const std::string& text) {
    fs::path temporary = dir_ / "meminfo.tmp";
    std::ofstream(temporary) << text;
    fs::rename(temporary, meminfoPath());
  }

  fs::path meminfoPath() const { return dir_ / "meminfo"; }

  MemoryPressureMonitor::Options pollingOptions(std::chrono::milliseconds interval) const {
    MemoryPressureMonitor::Options options;
    options.pressurePath = dir_ / "no-pressure-file";
    options.meminfoPath = meminfoPath();
    options.pollInterval = interval;
    return options;
  }

  fs::path dir_;
};

TEST_F(MemoryPressureFallbackTest, ReportsEachChangeToAPressureLevelAndSurvivesAThrowingHandler) {
  writeMeminfo(meminfo(1000000, 80000));
  EventLog log;
  MemoryPressureMonitor monitor(
      [&](Level level) {
        log.record(level);
        throw std::runtime_error("handler failure");
      },
      pollingOptions(1ms));
  EXPECT_EQ(monitor.source(), MemoryPressureMonitor::Source::availableMemoryPolling);

  ASSERT_TRUE(log.waitForCount(1));
  writeMeminfo(meminfo(1000000, 20000));
  ASSERT_TRUE(log.waitForCount(2));
  writeMeminfo(meminfo(1000000, 900000));
  writeMeminfo(meminfo(1000000, 70000));
  ASSERT_TRUE(log.waitForCount(3));
  monitor.stop();
  // A level that stays is not reported again on every poll.
  EXPECT_EQ(log.events(), (std::vector<Level>{Level::warning, Level::critical, Level::warning}));
}

TEST_F(MemoryPressureFallbackTest, MissingOrPlentifulMemoryReportsNothingAndStopWakesALongWait) {
  EventLog log;
  {
    // No meminfo file at all, and an interval far longer than any test.
    MemoryPressureMonitor monitor([&](Level level) { log.record(level); }, pollingOptions(1h));
    writeMeminfo(meminfo(1000000, 900000));
  }  // the destructor must not wait out the interval
  EXPECT_TRUE(log.events().empty());
}

TEST_F(MemoryPressureFallbackTest, AnOrdinaryFileIsNotTakenForAPressureTrigger) {
  writeMeminfo(meminfo(1000000, 900000));
  auto options = pollingOptions(1h);
  options.pressurePath = meminfoPath();
  MemoryPressureMonitor monitor([](Level) {}, options);
  EXPECT_EQ(monitor.source(), MemoryPressureMonitor::Source::availableMemoryPolling);
}

TEST(MemoryPressureMonitorTest, KernelPressureFileOpensOrFallsBackCleanly) {
  MemoryPressureMonitor::Options options;
  options.pollInterval = 1h;
  MemoryPressureMonitor monitor([](Level) {}, options);
  auto source = monitor.source();
  EXPECT_TRUE(source == MemoryPressureMonitor::Source::pressureStallTrigger ||
              source == MemoryPressureMonitor::Source::availableMemoryPolling);
  if (!fs::exists("/proc/pressure/memory")) {
    EXPECT_EQ(source, MemoryPressureMonitor::Source::availableMemoryPolling);
  }
  monitor.stop();
  monitor.stop();  // a second stop is harmless
}

}  // namespace
}  // namespace tessary
