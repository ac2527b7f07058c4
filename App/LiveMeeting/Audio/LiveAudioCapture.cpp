#include "App/LiveMeeting/Audio/LiveAudioCapture.h"

#include "Capture/Live/MeetingCaptureController.h"
#include "Capture/Live/PulseAudioCaptureBackend.h"

namespace tessary::live {

std::shared_ptr<LiveAudioCapture> LiveAudioCapture::makeDefault() {
  return std::make_shared<LiveAudioCapture>(CaptureSession::make(
      std::make_shared<PulseAudioCaptureBackend>(4096), MeetingCaptureFactory::system()));
}

PCMBuffer LiveAudioCapture::captureUtterance() {
  PCMChunkStream chunks;
  {
    std::lock_guard lock(starting_);
    chunks = session_->startDictation();
  }
  PCMBuffer buffer{{}, AudioFormat::pcm16kMono()};
  while (auto chunk = chunks->next()) {
    buffer.samples.insert(buffer.samples.end(), chunk->samples.begin(), chunk->samples.end());
  }
  return buffer;
}

ChunkStream LiveAudioCapture::stream() {
  std::lock_guard lock(starting_);
  return session_->startMeetingAwaitingOpen();
}

void LiveAudioCapture::stop() noexcept {
  try {
    session_->stop();
  } catch (...) {
    // Stopping never fails the caller; the session ends its stream either way.
  }
}

}  // namespace tessary::live
