// A thread that runs the spool's sync work every `interval`, or sooner when
// poked, so that flushing to the storage device never holds up the thread
// that delivers audio.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessary::capture {

class SpoolSyncer {
 public:
  // Starts the thread. `sync` runs on it, never concurrently with itself.
  SpoolSyncer(std::chrono::milliseconds interval, std::function<void()> sync);
  // Stops the thread after the sync under way, if any.
  ~SpoolSyncer();
  SpoolSyncer(const SpoolSyncer&) = delete;
  SpoolSyncer& operator=(const SpoolSyncer&) = delete;

  // Asks for a sync now; returns at once.
  void poke();

 private:
  void run(std::stop_token stop);

  std::chrono::milliseconds interval_;
  std::function<void()> sync_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool poked_ = false;
  std::jthread thread_;  // last: starts once everything above exists
};

}  // namespace tessary::capture
