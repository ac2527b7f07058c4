// Reads a WAV file into 16 kHz mono float samples: the transcription path
// always hands the processor such a file, and other rates, channel counts and
// sample encodings of the RIFF/WAVE format are converted on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

inline constexpr int kAudioSampleRate = 16000;

struct DecodedAudio {
  int sampleRate = 0;
  int channels = 0;
  // Interleaved frames, as float in [-1, 1] for integer encodings.
  std::vector<float> interleaved;
};

// Parses the bytes of a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits
// and IEEE float of 32 or 64 bits, plain or in the extensible header.
// Throws AudioProcessingError::formatError for anything else and
// AudioProcessingError::invalidAudio for a malformed file.
DecodedAudio decodeWav(std::string_view bytes);

// Averages the channels into one and resamples to 16 kHz with a windowed
// sinc filter (low-passed below the new Nyquist frequency when the rate
// drops). A 16 kHz mono input is returned sample for sample.
std::vector<float> convertTo16kMono(const DecodedAudio& audio);

// The file's samples at 16 kHz, one channel. A file that cannot be opened
// or read throws std::filesystem::filesystem_error.
std::vector<float> readAudioFile16kMono(const std::filesystem::path& path);

}  // namespace tessary::gemma4
