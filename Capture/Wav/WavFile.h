// 16-bit linear PCM WAV files: a streaming writer of mono files (the meeting
// spool's outputs, the replay copy of an imported recording) and a reader for
// checks and tests.
//
// Written files are canonical RIFF/WAVE: a 16-byte "fmt " chunk (format code 1,
// one channel, the given rate, 16 bits, block alignment 2, byte rate twice the
// rate) followed by the "data" chunk, little-endian throughout. Float samples
// of nominal range -1...1 become integers as round(x * 32768), clamped to
// -32768...32767 (NaN writes 0), so a value read back as n / 32768 is exact.
//
// The writer does not stage or rename: callers that must never leave a
// half-written destination write to a hidden staging path and move it into
// place after `finish()`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tessary::capture {

inline constexpr int kWavDefaultSampleRate = 16000;

class WavWriter {
 public:
  // Whether a mono 16-bit file can state this rate (its byte rate must fit the
  // header's 32 bits).
  static bool supportsRate(std::int64_t sampleRate);

  // Creates or truncates the file at `path` and writes a header with zero
  // sizes. Throws std::invalid_argument for a rate `supportsRate` refuses and
  // std::filesystem::filesystem_error when the file cannot be created.
  explicit WavWriter(const std::filesystem::path& path, std::int64_t sampleRate = kWavDefaultSampleRate);
  // Closes the file. A writer that was not finished leaves the placeholder
  // sizes in its header; remove such a file rather than use it.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends samples. Throws std::filesystem::filesystem_error on a write
  // failure, and with EFBIG when the data would outgrow the format's 4 GiB.
  void write(std::span<const float> samples);
  // Writes the final sizes into the header, flushes the file to storage and
  // closes it. Throws std::filesystem::filesystem_error; at most once.
  void finish();

  std::uint64_t samplesWritten() const { return samplesWritten_; }
  std::int64_t sampleRate() const { return sampleRate_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::int64_t sampleRate_;
  int fd_ = -1;
  std::uint64_t samplesWritten_ = 0;
  std::vector<unsigned char> scratch_;
};

// The 16-bit integer a float sample is stored as.
std::int16_t wavSampleFromFloat(float sample);

// What a 16-bit PCM WAV file holds. Samples are n / 32768, interleaved frame by
// frame when there is more than one channel.
struct WavContents {
  std::int64_t sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  std::size_t frameCount() const {
    return channels < 1 ? 0 : samples.size() / static_cast<std::size_t>(channels);
  }
};

// Reads a 16-bit PCM WAV file (format code 1, or extensible with the PCM
// sub-format). Throws TessaryError::invalidInput for anything else, a
// truncated data chunk included, and std::filesystem::filesystem_error when
// the file cannot be read.
WavContents readWavFile(const std::filesystem::path& path);

}  // namespace tessary::capture
