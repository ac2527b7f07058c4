#include "Capture/Decoding/AudioConverter.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "Capture/Decoding/ChannelMix.h"

namespace tessary {

namespace {

// Float interleaved at both ends; the channel count is the same on both sides
// because a downmix happens before the resampler sees the samples.
SwrContext* makeResampler(int channels, int inputRate, int outputRate) {
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  SwrContext* context = nullptr;
  int status = swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLT, outputRate, &layout,
                                   AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr);
  av_channel_layout_uninit(&layout);
  if (status < 0 || context == nullptr) {
    swr_free(&context);
    return nullptr;
  }
  if (swr_init(context) < 0) {
    swr_free(&context);
    return nullptr;
  }
  return context;
}

}  // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(AudioFormat input, AudioFormat output) {
  if (input.sampleRate < 1 || input.channels < 1 || output.sampleRate < 1 || output.channels < 1)
    return nullptr;
  if (output.channels != 1 && output.channels != input.channels) return nullptr;
  SwrContext* resampler = nullptr;
  if (input.sampleRate != output.sampleRate) {
    resampler = makeResampler(output.channels, input.sampleRate, output.sampleRate);
    if (resampler == nullptr) return nullptr;
  }
  return std::unique_ptr<AudioConverter>(new AudioConverter(input, output, resampler));
}

AudioConverter::AudioConverter(AudioFormat input, AudioFormat output, SwrContext* resampler)
    : input_(input), output_(output), resampler_(resampler) {}

AudioConverter::~AudioConverter() {
  swr_free(&resampler_);
}

bool AudioConverter::convert(std::span<const float> samples, std::size_t capacityFrames,
                             std::vector<float>& out) {
  const auto inputChannels = static_cast<std::size_t>(input_.channels);
  const std::size_t frames = samples.size() / inputChannels;
  const float* frameData = samples.data();
  if (output_.channels == 1 && inputChannels > 1) {
    mixed_.resize(frames);
    averageChannels(samples.first(frames * inputChannels), input_.channels, mixed_.data());
    frameData = mixed_.data();
  }
  if (resampler_ == nullptr) {
    const std::size_t copied = std::min(frames, capacityFrames) * static_cast<std::size_t>(output_.channels);
    out.insert(out.end(), frameData, frameData + copied);
    return true;
  }
  return resample(frameData, frames, capacityFrames, out);
}

bool AudioConverter::flush(std::size_t capacityFrames, std::vector<float>& out) {
  if (resampler_ == nullptr) return true;
  return resample(nullptr, 0, capacityFrames, out);
}

bool AudioConverter::resample(const float* frames, std::size_t frameCount, std::size_t capacityFrames,
                              std::vector<float>& out) {
  if (frameCount > INT_MAX) return false;
  capacityFrames = std::min<std::size_t>(capacityFrames, INT_MAX);
  const auto channels = static_cast<std::size_t>(output_.channels);
  const std::size_t start = out.size();
  out.resize(start + capacityFrames * channels);
  auto* target = reinterpret_cast<uint8_t*>(out.data() + start);
  const auto* source = reinterpret_cast<const uint8_t*>(frames);
  int produced = swr_convert(resampler_, &target, static_cast<int>(capacityFrames),
                             frames ? &source : nullptr, static_cast<int>(frameCount));
  if (produced < 0) {
    out.resize(start);
    return false;
  }
  out.resize(start + static_cast<std::size_t>(produced) * channels);
  return true;
}

}  // namespace tessary
