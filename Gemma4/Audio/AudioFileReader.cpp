#include "Gemma4/Audio/AudioFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

#include "Gemma4/Audio/AudioProcessingError.h"

namespace tessary::gemma4 {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t readU32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint16_t readU16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}

struct Format {
  std::uint16_t code = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
};

Format parseFormat(std::string_view chunk) {
  if (chunk.size() < 16) throw AudioProcessingError::invalidAudio("en-tete \"fmt \" trop court");
  Format f;
  f.code = readU16(chunk, 0);
  f.channels = readU16(chunk, 2);
  f.sampleRate = static_cast<int>(std::min<std::uint32_t>(readU32(chunk, 4), 1u << 30));
  f.blockAlign = readU16(chunk, 12);
  f.bitsPerSample = readU16(chunk, 14);
  if (f.code == kFormatExtensible) {
    // The sub-format GUID starts with the plain format code.
    if (chunk.size() < 40) throw AudioProcessingError::invalidAudio("en-tete extensible trop court");
    f.code = readU16(chunk, 24);
  }
  return f;
}

float sampleAt(const char* p, std::uint16_t code, int bits) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (code == kFormatFloat) {
    if (bits == 32) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return static_cast<float>(v);
  }
  switch (bits) {
    case 8:
      return (static_cast<float>(u[0]) - 128.0f) / 128.0f;
    case 16:
      return static_cast<float>(static_cast<std::int16_t>(u[0] | (u[1] << 8))) / 32768.0f;
    case 24: {
      const std::int32_t v =
          static_cast<std::int32_t>((u[0] << 8) | (u[1] << 16) | (static_cast<std::uint32_t>(u[2]) << 24));
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    default: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
  }
}

bool supported(const Format& f) {
  if (f.code == kFormatPcm)
    return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32;
  if (f.code == kFormatFloat) return f.bitsPerSample == 32 || f.bitsPerSample == 64;
  return false;
}

double windowedSinc(double x, double halfWidth) {
  if (std::abs(x) >= halfWidth) return 0.0;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double hann = 0.5 * (1.0 + std::cos(std::numbers::pi * x / halfWidth));
  return sinc * hann;
}

}  // namespace

DecodedAudio decodeWav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    throw AudioProcessingError::formatError();
  }
  std::optional<Format> format;
  std::optional<std::string_view> data;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint64_t size = readU32(bytes, at + 4);
    const std::size_t body = at + 8;
    // Writers that stream may leave the data size open (0xFFFFFFFF): take what is there.
    const std::size_t available = bytes.size() - body;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, available));
    if (id == "fmt ") {
      format = parseFormat(bytes.substr(body, length));
    } else if (id == "data") {
      data = bytes.substr(body, size == 0xFFFFFFFFu ? available : length);
    }
    if (data && format) break;
    at = body + length + (length % 2);
  }
  if (!format) throw AudioProcessingError::invalidAudio("en-tete \"fmt \" absent");
  if (!data) throw AudioProcessingError::invalidAudio("donnees \"data\" absentes");
  if (!supported(*format)) throw AudioProcessingError::formatError();
  if (format->channels < 1 || format->sampleRate < 1) {
    throw AudioProcessingError::invalidAudio("nombre de canaux ou frequence nuls");
  }
  const int bytesPerSample = format->bitsPerSample / 8;
  const int frameBytes = std::max(format->blockAlign, bytesPerSample * format->channels);
  if (frameBytes < bytesPerSample * format->channels)
    throw AudioProcessingError::invalidAudio("bloc trop court");

  DecodedAudio audio;
  audio.sampleRate = format->sampleRate;
  audio.channels = format->channels;
  const std::size_t frames = data->size() / static_cast<std::size_t>(frameBytes);
  audio.interleaved.resize(frames * static_cast<std::size_t>(format->channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const char* frame = data->data() + i * static_cast<std::size_t>(frameBytes);
    for (int c = 0; c < format->channels; ++c) {
      audio.interleaved[i * static_cast<std::size_t>(format->channels) + static_cast<std::size_t>(c)] =
          sampleAt(frame + c * bytesPerSample, format->code, format->bitsPerSample);
    }
  }
  return audio;
}

std::vector<float> convertTo16kMono(const DecodedAudio& audio) {
  const auto channels = static_cast<std::size_t>(std::max(audio.channels, 1));
  const std::size_t frames = audio.interleaved.size() / channels;
  std::vector<float> mono(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    if (channels == 1) {
      mono[i] = audio.interleaved[i];
      continue;
    }
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += audio.interleaved[i * channels + c];
    mono[i] = sum / static_cast<float>(channels);
  }
  if (audio.sampleRate == kAudioSampleRate || frames == 0) return mono;
  if (audio.sampleRate <= 0) throw AudioProcessingError::conversionError();

  const double ratio = static_cast<double>(audio.sampleRate) / kAudioSampleRate;  // input steps per output
  const double cutoff = std::min(1.0, 1.0 / ratio);  // relative to the input Nyquist frequency
  constexpr double kZeroCrossings = 16;
  const double reach = kZeroCrossings / cutoff;  // kernel half-width in input samples
  const auto outFrames =
      static_cast<std::size_t>(std::floor(static_cast<double>(frames) * kAudioSampleRate / audio.sampleRate));
  std::vector<float> out(outFrames);
  for (std::size_t i = 0; i < outFrames; ++i) {
    const double centre = static_cast<double>(i) * ratio;
    const auto first = static_cast<std::int64_t>(std::ceil(centre - reach));
    const auto last = static_cast<std::int64_t>(std::floor(centre + reach));
    double sum = 0;
    for (std::int64_t j = std::max<std::int64_t>(first, 0);
         j <= last && j < static_cast<std::int64_t>(frames); ++j) {
      sum += mono[static_cast<std::size_t>(j)] * cutoff *
             windowedSinc((static_cast<double>(j) - centre) * cutoff, kZeroCrossings);
    }
    out[i] = static_cast<float>(sum);
  }
  return out;
}

std::vector<float> readAudioFile16kMono(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::filesystem::filesystem_error("cannot open audio file", path,
                                            std::error_code(errno ? errno : ENOENT, std::generic_category()));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::filesystem::filesystem_error("cannot read audio file", path,
                                            std::make_error_code(std::errc::io_error));
  }
  return convertTo16kMono(decodeWav(bytes));
}

}  // namespace tessary::gemma4
