#include "Capture/Decoding/AudioPCM.h"

#include <algorithm>

#include "Capture/Decoding/ChannelMix.h"

namespace tessary::AudioPCM {

std::size_t outputCapacity(std::size_t frames, int inputRate, int targetRate) {
  const double ratio = inputRate > 0 ? static_cast<double>(targetRate) / static_cast<double>(inputRate) : 1.0;
  return static_cast<std::size_t>(ratio * static_cast<double>(frames)) + 1024;
}

std::vector<float> convert(const PCMBuffer& source, AudioFormat target, AudioConverter& converter) {
  if (converter.inputFormat() != source.format || converter.outputFormat() != target) return {};
  const std::size_t capacity =
      outputCapacity(source.frameCount(), source.format.sampleRate, target.sampleRate);
  std::vector<float> out;
  out.reserve(capacity * static_cast<std::size_t>(target.channels));
  if (!converter.convert(source.samples, capacity, out)) return {};
  return out;
}

std::vector<float> floatChannelData(const PCMBuffer& buffer) {
  const std::size_t frames = buffer.frameCount();
  if (frames == 0) return {};
  if (buffer.format.channels < 2) return {buffer.samples.begin(), buffer.samples.begin() + frames};
  std::vector<float> mono(frames);
  averageChannels(buffer.samples, buffer.format.channels, mono.data());
  return mono;
}

std::optional<PCMBuffer> buffer(std::span<const float> samples, AudioFormat format) {
  if (format.sampleRate < 1) return std::nullopt;
  const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
  if (samples.size() < channels) return std::nullopt;
  const std::size_t frames = samples.size() / channels;
  format.channels = static_cast<int>(channels);
  return PCMBuffer{{samples.begin(), samples.begin() + frames * channels}, format};
}

}  // namespace tessary::AudioPCM
