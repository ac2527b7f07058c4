// The two-channel meeting capture: the default PulseAudio source as "you" and
// the monitor of the default sink (everything this computer plays) as
// "others", each on its own record stream, converted to 16 kHz mono and
// handed to one sink as separately tagged chunks. Nothing is mixed here.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Capture/Live/MeetingCapturing.h"

namespace tessary {

namespace pulse {
class PulseRecorder;
}

class MeetingCaptureController final : public MeetingCapturing {
 public:
  explicit MeetingCaptureController(std::uint32_t tapBufferSize);
  ~MeetingCaptureController() override;

  // Stops a previous capture first, then opens the system audio and the
  // microphone; every failure is TessaryError::unsupported and leaves nothing
  // running.
  void start(PCMSink sink) override;
  void stop() noexcept override;

  // A channel whose stream stops with an error after the start is recorded
  // here (and logged); the other channel keeps delivering.
  MeetingChannelHealth channelHealth() const override;

 private:
  struct Health;

  mutable std::mutex mutex_;  // guards the fields below
  std::unique_ptr<pulse::PulseRecorder> microphone_;
  std::unique_ptr<pulse::PulseRecorder> systemAudio_;
  std::shared_ptr<Health> health_;
  const std::uint32_t tapBufferSize_;
};

struct MeetingCaptureFactory {
  // Makes a new controller with a tap buffer of 4096 frames per meeting.
  static MeetingCaptureMaker system();
};

}  // namespace tessary
