// Scriptable stand-ins for the microphone backend and the meeting capture,
// recording every start and stop in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Capture/Live/AudioCaptureBackend.h"
#include "Capture/Live/MeetingCapturing.h"
#include "Core/Base/TessaryError.h"

namespace tessary::testing {

// A latch a fake waits on (ignoring cancellation) until the test opens it.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Blocks until a fake has reached `pass()`.
  void waitUntilEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool entered_ = false;
};

// What one start does: wait at a gate first (when given), then fail with
// `error` (when given) or run.
struct StartScript {
  std::shared_ptr<Gate> gate;
  std::exception_ptr error;
};

class FakeDevice {
 public:
  void scriptNextStart(StartScript script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  // Every stop waits at this gate first.
  void gateStops(std::shared_ptr<Gate> gate) {
    std::lock_guard lock(mutex_);
    stopGate_ = std::move(gate);
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
  }
  // Hands a chunk to the running capture's sink; false when none runs.
  bool emit(PCMChunk chunk) {
    PCMSink sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (!sink) return false;
    sink(std::move(chunk));
    return true;
  }

 protected:
  void started(PCMSink sink) {
    StartScript script;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back("start");
      if (!scripts_.empty()) {
        script = std::move(scripts_.front());
        scripts_.pop_front();
      }
    }
    if (script.gate) script.gate->pass();
    if (script.error) std::rethrow_exception(script.error);
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
  }
  void stopped() {
    std::shared_ptr<Gate> gate;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back("stop");
      gate = stopGate_;
    }
    if (gate) gate->pass();
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<StartScript> scripts_;
  std::shared_ptr<Gate> stopGate_;
  std::vector<std::string> calls_;
  PCMSink sink_;
};

class FakeBackend final : public AudioCaptureBackend, public FakeDevice {
 public:
  void start(CaptureSource, PCMSink sink) override { started(std::move(sink)); }
  void stop() noexcept override { stopped(); }
};

class FakeMeeting final : public MeetingCapturing, public FakeDevice {
 public:
  void start(PCMSink sink) override { started(std::move(sink)); }
  void stop() noexcept override { stopped(); }
  MeetingChannelHealth channelHealth() const override {
    std::lock_guard lock(healthMutex_);
    return health_;
  }
  void setHealth(MeetingChannelHealth health) {
    std::lock_guard lock(healthMutex_);
    health_ = std::move(health);
  }

 private:
  mutable std::mutex healthMutex_;
  MeetingChannelHealth health_;
};

inline PCMChunk chunkOf(float value, ChunkSource source = ChunkSource::mixed, double timestamp = 0) {
  return PCMChunk{std::vector<float>(160, value), AudioFormat::pcm16kMono(), timestamp, source};
}

}  // namespace tessary::testing
