// The pipelines' capture port over one capture session: a dictation
// utterance, or the two-channel meeting stream. One request at a time.
#pragma once

#include <memory>
#include <mutex>

#include "Capture/Live/CaptureSession.h"
#include "Pipelines/Ports/AudioCapturing.h"

namespace tessary::live {

class LiveAudioCapture final : public AudioCapturing {
 public:
  explicit LiveAudioCapture(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {}

  // A session over the PulseAudio microphone (4096-frame taps) and the
  // system's two-channel meeting capture.
  static std::shared_ptr<LiveAudioCapture> makeDefault();

  const std::shared_ptr<CaptureSession>& session() const { return session_; }

  // Starts dictation and returns every chunk's samples, in arrival order, once
  // another caller's `stop()` ends the stream.
  PCMBuffer captureUtterance() override;
  // Returns once the meeting capture is open; a start error is thrown here.
  ChunkStream stream() override;
  void stop() noexcept override;

 private:
  std::shared_ptr<CaptureSession> session_;
  // Held only while a start request runs, never while an utterance is read,
  // so `stop()` from another thread goes through at once.
  std::mutex starting_;
};

}  // namespace tessary::live
