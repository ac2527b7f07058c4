// The system's memory-pressure event source. It watches the kernel's pressure
// stall information (a PSI trigger on /proc/pressure/memory) and, where PSI is
// missing or refuses a trigger, polls MemAvailable of /proc/meminfo instead.
// It calls its handler with a level from its own thread until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessary {

enum class MemoryPressureLevel { warning, critical };

class MemoryPressureMonitor {
 public:
  using Handler = std::function<void(MemoryPressureLevel)>;

  enum class Source { pressureStallTrigger, availableMemoryPolling };

  struct Options {
    std::filesystem::path pressurePath = "/proc/pressure/memory";
    std::filesystem::path meminfoPath = "/proc/meminfo";
    // Each list is tried in order and the first trigger the kernel accepts is
    // used. Unprivileged processes may only use windows that are multiples of
    // two seconds, hence the second candidates.
    std::vector<std::string> warningTriggers = {"some 150000 1000000", "some 300000 2000000"};
    std::vector<std::string> criticalTriggers = {"full 150000 1000000", "full 300000 2000000"};
    bool usePressureStallTriggers = true;
    std::chrono::milliseconds pollInterval = std::chrono::seconds(5);
    // Fractions of MemTotal below which MemAvailable counts as pressure.
    double warningAvailableFraction = 0.10;
    double criticalAvailableFraction = 0.05;
  };

  // Opens the PSI triggers (or settles on polling) before returning, then
  // starts the watching thread. The handler runs on that thread.
  explicit MemoryPressureMonitor(Handler handler);
  MemoryPressureMonitor(Handler handler, Options options);
  ~MemoryPressureMonitor();

  MemoryPressureMonitor(const MemoryPressureMonitor&) = delete;
  MemoryPressureMonitor& operator=(const MemoryPressureMonitor&) = delete;

  // Where events come from now. Polling takes over when the PSI triggers
  // report an error while running.
  Source source() const;

  // Stops the thread and waits for it; the handler is not called afterwards.
  // The destructor does this too.
  void stop();

  // The pressure level that a /proc/meminfo text shows; none when memory is
  // plentiful or the text lacks MemTotal or MemAvailable.
  static std::optional<MemoryPressureLevel> levelFromMeminfo(std::string_view meminfo, double warningFraction,
                                                             double criticalFraction);

 private:
  struct Trigger {
    int fd = -1;
    MemoryPressureLevel level = MemoryPressureLevel::warning;
  };

  void openTriggers();
  void closeTriggers();
  static int openTrigger(const std::filesystem::path& path, const std::vector<std::string>& candidates);
  void run(std::stop_token stop);
  bool watchTriggers(std::stop_token stop);
  void pollAvailableMemory(std::stop_token stop);
  bool waitForStop(std::stop_token stop, std::chrono::milliseconds interval);
  void notify(MemoryPressureLevel level);

  Handler handler_;
  Options options_;
  std::vector<Trigger> triggers_;
  int wakeFd_ = -1;
  std::atomic<Source> source_{Source::availableMemoryPolling};
  std::jthread thread_;
};

}  // namespace tessary
