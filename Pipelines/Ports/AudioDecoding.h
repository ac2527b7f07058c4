// Decoding of audio and video files to 16 kHz mono: whole, or block by block
// for long files.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Core/Domain/PCM.h"

namespace tessary {

class AudioDecoding {
 public:
  virtual ~AudioDecoding() = default;

  // The whole file as one 16 kHz mono buffer. Blocks; may throw.
  virtual PCMBuffer decodeFile(const std::filesystem::path& url) = 0;
};

// One open file decoded block by block. Used by one task at a time, in order:
// `next()` until it returns nothing or throws, then `finishReplay()` or
// `abortReplay()`.
class AudioBlockReading {
 public:
  virtual ~AudioBlockReading() = default;

  // The next block of 16 kHz mono samples, or nothing at the end of the file.
  virtual std::optional<PCMChunk> next() = 0;
  // The file's duration in seconds.
  virtual double sourceDuration() const = 0;
  // Moves the replay copy into place and returns where it went; nothing when
  // there is no copy. May throw.
  virtual std::optional<std::filesystem::path> finishReplay() = 0;
  // Discards the replay copy, if any.
  virtual void abortReplay() noexcept = 0;
};

// Offered by a decoder that can also read a file block by block; the import
// pipeline then keeps memory bounded whatever the file's length.
class AudioBlockDecoding {
 public:
  virtual ~AudioBlockDecoding() = default;

  // A reader at the start of the file. With `replayTo`, everything decoded is
  // also copied to a staging file that `finishReplay()` moves to that place.
  virtual std::unique_ptr<AudioBlockReading> blockReader(
      const std::filesystem::path& url, double secondsPerBlock,
      const std::optional<std::filesystem::path>& replayTo) = 0;
};

}  // namespace tessary
