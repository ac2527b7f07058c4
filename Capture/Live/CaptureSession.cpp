#include "Capture/Live/CaptureSession.h"

#include <string>
#include <utility>

#include "Capture/Decoding/FileDecoding.h"
#include "Capture/Live/FileURL.h"
#include "Capture/Live/SerialQueue.h"
#include "Core/Base/TessaryError.h"

namespace tessary {

namespace {

// Yields into the stream and ignores whether the consumer still listens.
PCMSink sinkInto(const PCMChunkStream& stream) {
  return [stream](PCMChunk chunk) { stream->send(std::move(chunk)); };
}

}  // namespace

std::shared_ptr<CaptureSession> CaptureSession::make(std::shared_ptr<AudioCaptureBackend> backend,
                                                     MeetingCaptureMaker meetingCapture) {
  return std::shared_ptr<CaptureSession>(new CaptureSession(std::move(backend), std::move(meetingCapture)));
}

CaptureSession::CaptureSession(std::shared_ptr<AudioCaptureBackend> backend,
                               MeetingCaptureMaker meetingCapture)
    : backend_(std::move(backend)),
      meetingCapture_(std::move(meetingCapture)),
      devices_(SerialQueue::make()) {}

void CaptureSession::stop() {
  std::lock_guard lock(mutex_);
  stopLocked();
}

void CaptureSession::stopLocked() {
  ++generation_;
  // Ending the stream runs its termination handler, which queues the stop of
  // the capture behind it ahead of any later start.
  if (auto stream = std::exchange(active_, nullptr)) stream->finish();
  isRunning_ = false;
  auto meeting = std::exchange(meeting_, nullptr);
  devices_->enqueue([backend = backend_] { backend->stop(); });
  if (meeting) devices_->enqueue([meeting] { meeting->stop(); });
}

PCMChunkStream CaptureSession::startDictation() {
  std::lock_guard lock(mutex_);
  stopLocked();
  auto stream = Channel<PCMChunk>::make();
  active_ = stream;
  isRunning_ = true;
  const std::int64_t started = generation_;

  std::weak_ptr<CaptureSession> session = weak_from_this();
  std::stop_source start = devices_->enqueue([backend = backend_, stream, started, session] {
    try {
      backend->start(CaptureSource::live, sinkInto(stream));
    } catch (...) {
      // The failure is not reported beyond the stream's end.
      stream->finish();
      if (auto owner = session.lock()) owner->finishStream(started);
    }
  });
  stream->onTermination([start, backend = backend_, devices = devices_](ChannelTermination) mutable {
    start.request_stop();
    devices->enqueue([backend] { backend->stop(); });
  });
  return stream;
}

PCMChunkStream CaptureSession::startMeeting() {
  std::lock_guard lock(mutex_);
  stopLocked();
  auto stream = Channel<PCMChunk>::make();
  active_ = stream;
  isRunning_ = true;
  const std::int64_t started = generation_;
  auto meeting = meetingCapture_();
  meeting_ = meeting;

  std::weak_ptr<CaptureSession> session = weak_from_this();
  std::stop_source start = devices_->enqueue([meeting, stream, started, session] {
    try {
      meeting->start(sinkInto(stream));
    } catch (...) {
      stream->finish();
      if (auto owner = session.lock()) owner->finishStream(started);
    }
  });
  stream->onTermination([start, meeting, devices = devices_](ChannelTermination) mutable {
    start.request_stop();
    devices->enqueue([meeting] { meeting->stop(); });
  });
  return stream;
}

PCMChunkStream CaptureSession::startMeetingAwaitingOpen() {
  std::int64_t started;
  {
    std::lock_guard lock(mutex_);
    stopLocked();
    started = generation_;
  }
  // Other requests may run while the capture opens; they see the idle state.
  auto stream = Channel<PCMChunk>::make();
  auto meeting = meetingCapture_();
  try {
    meeting->start(sinkInto(stream));
  } catch (...) {
    stream->finish();
    meeting->stop();
    throw;
  }

  std::unique_lock lock(mutex_);
  if (generation_ != started) {
    // A stop or another start came in meanwhile and owns the session now;
    // this capture would otherwise run on with nobody able to stop it.
    lock.unlock();
    stream->finish();
    meeting->stop();
    return stream;
  }
  active_ = stream;
  isRunning_ = true;
  meeting_ = meeting;
  stream->onTermination([meeting, devices = devices_](ChannelTermination) {
    devices->enqueue([meeting] { meeting->stop(); });
  });
  return stream;
}

void CaptureSession::finishStream(std::int64_t startedGeneration) {
  std::lock_guard lock(mutex_);
  if (startedGeneration != generation_) return;
  isRunning_ = false;
  active_ = nullptr;
  meeting_ = nullptr;
}

PCMChunkStream CaptureSession::importFile(const std::filesystem::path& file) {
  // Decoding touches none of the session's fields, so it runs without
  // holding up other requests.
  std::vector<PCMChunk> chunks = AudioPCM::decodeFile(file, 1.0);
  auto stream = Channel<PCMChunk>::make();
  for (auto& chunk : chunks) stream->send(std::move(chunk));
  stream->finish();
  return stream;
}

PCMChunkStream CaptureSession::importFileURL(std::string_view url) {
  const auto scheme = urlScheme(url);
  if (!isFileScheme(scheme)) {
    throw TessaryError::invalidInput("importFile expects a file URL, got " + scheme.value_or("nil"));
  }
  const auto path = localPathOfFileURL(url);
  if (!path) throw TessaryError::invalidInput("importFile expects a local file URL, got " + std::string(url));
  return importFile(*path);
}

bool CaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return isRunning_;
}

std::int64_t CaptureSession::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

MeetingChannelHealth CaptureSession::meetingChannelHealth() const {
  std::shared_ptr<MeetingCapturing> meeting;
  {
    std::lock_guard lock(mutex_);
    meeting = meeting_;
  }
  return meeting ? meeting->channelHealth() : MeetingChannelHealth{};
}

void CaptureSession::waitForDevices() {
  devices_->drain();
}

}  // namespace tessary
