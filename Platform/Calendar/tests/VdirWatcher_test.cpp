#include "Platform/Calendar/VdirWatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

struct Counter {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  void bump() {
    std::lock_guard lock(mutex);
    ++calls;
    changed.notify_all();
  }
  bool waitFor(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return calls >= n; });
  }
  int value() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

TEST(VdirWatcher, OneCallPerBurstAndNewCalendarsAreWatched) {
  const fs::path root = fs::temp_directory_path() / ("vdir-watch-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  Counter counter;
  {
    VdirWatcher watcher(root, [&] { counter.bump(); }, std::chrono::milliseconds(100));
    for (int i = 0; i < 5; ++i) std::ofstream(root / "home" / ("e" + std::to_string(i) + ".ics")) << "x";
    ASSERT_TRUE(counter.waitFor(1, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(counter.value(), 1);

    fs::create_directories(root / "work");
    ASSERT_TRUE(counter.waitFor(2, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(root / "work" / "new.ics") << "x";
    EXPECT_TRUE(counter.waitFor(3, std::chrono::seconds(5)));
  }
  fs::remove_all(root);
}

TEST(VdirWatcher, NoticesARootCreatedLater) {
  const fs::path root = fs::temp_directory_path() / ("vdir-late-" + std::to_string(::getpid()));
  fs::remove_all(root);
  Counter counter;
  VdirWatcher watcher(root, [&] { counter.bump(); }, std::chrono::milliseconds(50));
  fs::create_directories(root);
  EXPECT_TRUE(counter.waitFor(1, std::chrono::seconds(5)));
  fs::remove_all(root);
}

}  // namespace
}  // namespace tessary::platform
