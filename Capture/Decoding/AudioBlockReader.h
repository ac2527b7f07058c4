// Pull-style decoding of one audio or video file into canonical 16 kHz mono
// chunks, one block of source frames at a time, so that a file of any length
// decodes in bounded memory. Optionally writes, while decoding, a replay copy
// of exactly the samples handed out: a 16 kHz mono 16-bit WAV file staged
// under a hidden ".partial.wav" name next to its destination and moved into
// place only by `finishReplay()`. One decoding pass; not for concurrent use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Capture/Decoding/AudioConverter.h"
#include "Capture/Decoding/AudioFileSource.h"
#include "Core/Domain/PCM.h"

namespace tessary {

namespace capture {
class WavWriter;
}

namespace AudioPCM {

// What one decoding pass has handed out.
struct StreamStats {
  std::int64_t blocks = 0;                  // chunks, the final flush chunk included
  std::int64_t maxSourceFramesPerRead = 0;  // largest number of source frames one read returned
  std::int64_t maxSamplesPerChunk = 0;
  std::int64_t totalSamples = 0;

  // Seconds of canonical audio handed out.
  double duration() const;

  bool operator==(const StreamStats&) const = default;
};

}  // namespace AudioPCM

class AudioBlockReader {
 public:
  // Opens `url` for one pass of blocks of `secondsPerBlock` (never shorter
  // than 50 ms). With `replayTo`, creates the destination's folder and the
  // hidden staging file of the replay copy beside it.
  // Throws TessaryError::unsupported when the file cannot be decoded (see
  // AudioFileSource) or no converter can be built for it, invalidInput for a
  // block length that is not a number or too long, or for a replay
  // destination without a file name, and std::filesystem::filesystem_error
  // when the replay folder or staging file cannot be created. A failed
  // initialisation leaves no staging file behind.
  explicit AudioBlockReader(const std::filesystem::path& url, double secondsPerBlock = 1.0,
                            std::optional<std::filesystem::path> replayTo = std::nullopt);
  // Removes the staging file of a replay copy that was never finished.
  ~AudioBlockReader();
  AudioBlockReader(const AudioBlockReader&) = delete;
  AudioBlockReader& operator=(const AudioBlockReader&) = delete;

  // The next chunk (mono, 16 kHz, source `mixed`, timestamp = index of its
  // first sample / 16000), or absent once the file and the resampler are
  // drained. Throws TessaryError::unsupported "Failed reading <name>: …", or
  // the replay copy's write error (the chunk is then neither counted nor
  // returned); the reader keeps its state after a failure.
  std::optional<PCMChunk> next();

  const AudioPCM::StreamStats& stats() const { return stats_; }
  // The file's length in seconds as its container states it; 0 when unknown.
  double sourceDuration() const { return sourceDuration_; }
  // `sourceDuration()` in canonical samples, rounded half away from zero.
  std::int64_t expectedSamples() const;
  // The file's own rate and channel count.
  AudioFormat sourceFormat() const { return source_.format(); }
  std::int64_t framesPerBlock() const { return framesPerBlock_; }

  // Completes the replay copy with everything handed out so far and puts it
  // in place, replacing an existing file. Returns the destination, or absent
  // when there is no staged copy (none asked for, or already finished or
  // aborted). Throws std::filesystem::filesystem_error: when completing the
  // copy fails its staging file is removed; when moving it fails the staging
  // file stays where it is, no longer tracked.
  std::optional<std::filesystem::path> finishReplay();
  // Drops the replay copy and removes its staging file; never fails.
  void abortReplay() noexcept;

 private:
  PCMChunk handOut(std::vector<float> samples);
  std::optional<PCMChunk> flush();
  void dropStaging() noexcept;

  AudioFileSource source_;
  AudioFormat outFormat_ = AudioFormat::pcm16kMono();
  std::unique_ptr<AudioConverter> converter_;  // absent when the file is already at 16 kHz
  PCMBuffer readBuffer_;                       // reused for every read
  std::int64_t framesPerBlock_ = 0;
  std::int64_t emitted_ = 0;
  bool atEOF_ = false;
  bool flushed_ = false;
  AudioPCM::StreamStats stats_;
  double sourceDuration_ = 0;
  std::optional<std::filesystem::path> replayDestination_;
  std::optional<std::filesystem::path> replayStaging_;
  std::unique_ptr<capture::WavWriter> replayFile_;
  bool replayCompleted_ = false;
};

}  // namespace tessary
