#include "Capture/Spool/SpoolSyncer.h"

#include <utility>

namespace tessary::capture {

SpoolSyncer::SpoolSyncer(std::chrono::milliseconds interval, std::function<void()> sync)
    : interval_(interval), sync_(std::move(sync)), thread_([this](std::stop_token stop) { run(stop); }) {}

SpoolSyncer::~SpoolSyncer() {
  thread_.request_stop();
  thread_.join();
}

void SpoolSyncer::poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_one();
}

void SpoolSyncer::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, stop, interval_, [this] { return poked_; });
      poked_ = false;
    }
    if (stop.stop_requested()) return;
    sync_();
  }
}

}  // namespace tessary::capture
