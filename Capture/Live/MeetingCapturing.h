// The two-channel meeting capture as the capture session sees it: the user's
// microphone tagged "you" and the system audio tagged "others", delivered as
// separate streams into one sink.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Capture/Live/AudioCaptureBackend.h"

namespace tessary {

// Whether each channel of a running meeting is still delivering. A channel
// whose stream stopped with an error keeps its message here, so the running
// meeting can say that one side is no longer recorded.
struct MeetingChannelHealth {
  std::optional<std::string> youFailure;
  std::optional<std::string> othersFailure;

  bool healthy() const { return !youFailure && !othersFailure; }
  bool operator==(const MeetingChannelHealth&) const = default;
};

// Implementations are safe to use from several threads.
class MeetingCapturing {
 public:
  virtual ~MeetingCapturing() = default;

  // Opens both channels and returns once they run; chunks tagged you and
  // others keep arriving at `sink` afterwards. Throws when either cannot open.
  virtual void start(PCMSink sink) = 0;

  // Closes both channels; harmless when nothing runs. Never throws.
  virtual void stop() noexcept = 0;

  virtual MeetingChannelHealth channelHealth() const { return {}; }
};

// Makes one meeting capture per meeting; safe to call from any thread.
using MeetingCaptureMaker = std::function<std::shared_ptr<MeetingCapturing>()>;

// Opens at once and never delivers a chunk.
class StubMeetingCapture final : public MeetingCapturing {
 public:
  void start(PCMSink) override {}
  void stop() noexcept override {}
};

}  // namespace tessary
