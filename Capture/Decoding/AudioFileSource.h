// The audio track of a media file (any container and codec FFmpeg reads,
// video files included), decoded in order as interleaved float frames at the
// file's own rate and channel count. Holds at most one decoded codec frame
// beyond what the caller asked for. Not for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"

namespace tessary {

class AudioFileSource {
 public:
  // Opens the file's best audio track. Throws TessaryError::unsupported
  // "Cannot decode audio file <name>: <reason>" when the file is missing,
  // unreadable, not a media file, has no audio track or no decoder for it.
  explicit AudioFileSource(const std::filesystem::path& path);
  ~AudioFileSource();
  AudioFileSource(const AudioFileSource&) = delete;
  AudioFileSource& operator=(const AudioFileSource&) = delete;

  // The rate and channel count the frames come in.
  AudioFormat format() const { return format_; }
  // The track's length in frames as the container states it (exact for PCM
  // files, an estimate for some compressed ones); 0 when unknown.
  std::int64_t lengthFrames() const { return lengthFrames_; }
  const std::string& name() const { return name_; }

  // Replaces `out` with the next frames, at most `maxFrames`, interleaved.
  // Returns the number of frames; 0 at the end of the track. Packets the codec
  // rejects as damaged are skipped, as media players do. Throws
  // TessaryError::unsupported "Failed reading <name>: <reason>" otherwise.
  std::size_t read(std::size_t maxFrames, std::vector<float>& out);

 private:
  struct FFmpeg;

  bool decodeNextFrame();
  void appendDecodedFrame();
  [[noreturn]] void failReading(const std::string& reason) const;

  std::string name_;
  std::unique_ptr<FFmpeg> ffmpeg_;
  AudioFormat format_;
  std::int64_t lengthFrames_ = 0;
  std::vector<float> carry_;  // decoded frames not yet handed out
  std::size_t carryOffset_ = 0;
  bool drained_ = false;
  std::int64_t skippedPackets_ = 0;
};

}  // namespace tessary
