// The one place the application gets audio from: a dictation stream from the
// microphone, a meeting stream from the two-channel meeting capture, or the
// decoded chunks of an audio file. At most one live capture runs at a time:
// every start first stops the running one, whose stream then ends.
//
// Streams are unbounded channels of 16 kHz mono chunks that end without an
// error; nothing is dropped while the consumer lags. A consumer that cancels
// its stream stops the capture behind it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "Capture/Live/AudioCaptureBackend.h"
#include "Capture/Live/MeetingCapturing.h"
#include "Core/Runtime/Channel.h"

namespace tessary {

class SerialQueue;

using PCMChunkStream = std::shared_ptr<Channel<PCMChunk>>;

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make(std::shared_ptr<AudioCaptureBackend> backend,
                                              MeetingCaptureMaker meetingCapture);

  // Microphone chunks; returned before the backend has started. A backend
  // that fails to start ends the stream at once.
  PCMChunkStream startDictation();

  // Meeting chunks tagged you and others; returned before the capture has
  // opened. A capture that fails to open ends the stream at once.
  PCMChunkStream startMeeting();

  // Meeting chunks, returned once the capture has opened. Throws the
  // capture's start error (after ending the stream and stopping the capture).
  // When another start or a stop arrived while this one waited, the newer
  // request wins: the stream comes back already ended and the capture is
  // stopped.
  PCMChunkStream startMeetingAwaitingOpen();

  // The decoded chunks of `file`, one second per chunk. Decodes the whole file
  // first; throws the decoder's error. Leaves a running capture alone.
  PCMChunkStream importFile(const std::filesystem::path& file);
  // As `importFile`, for a URL: anything but a "file:" URL fails with
  // TessaryError::invalidInput.
  PCMChunkStream importFileURL(std::string_view url);

  // Ends the current stream, if any, and asks the backend (always) and the
  // meeting capture (if any) to stop, without waiting for them.
  void stop();

  bool isRunning() const;
  // Moves on with every stop; tells a late start failure from the current capture.
  std::int64_t generation() const;
  // The running meeting's channels; healthy when no meeting runs.
  MeetingChannelHealth meetingChannelHealth() const;

  // Blocks until every device start and stop requested so far has run.
  void waitForDevices();

 private:
  CaptureSession(std::shared_ptr<AudioCaptureBackend> backend, MeetingCaptureMaker meetingCapture);

  void stopLocked();
  void finishStream(std::int64_t startedGeneration);

  const std::shared_ptr<AudioCaptureBackend> backend_;
  const MeetingCaptureMaker meetingCapture_;
  // Every start and stop of the backend and the meeting captures, in request order.
  const std::shared_ptr<SerialQueue> devices_;

  mutable std::mutex mutex_;  // one request at a time; guards the fields below
  PCMChunkStream active_;
  std::shared_ptr<MeetingCapturing> meeting_;
  std::int64_t generation_ = 0;
  bool isRunning_ = false;
};

}  // namespace tessary
