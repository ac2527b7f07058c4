#include "App/ContentServices/LiveAudioDecoder.h"

#include "Capture/Decoding/FileDecoding.h"

namespace tessary {

PCMBuffer LiveAudioDecoder::decodeFile(const std::filesystem::path& url) {
  PCMBuffer buffer{{}, AudioFormat::pcm16kMono()};
  AudioPCM::streamFile(url, 1.0, [&](PCMChunk chunk) {
    buffer.samples.insert(buffer.samples.end(), chunk.samples.begin(), chunk.samples.end());
  });
  return buffer;
}

std::unique_ptr<AudioBlockReading> LiveAudioDecoder::blockReader(
    const std::filesystem::path& url, double secondsPerBlock,
    const std::optional<std::filesystem::path>& replayTo) {
  return std::make_unique<LiveAudioBlockReader>(url, secondsPerBlock, replayTo);
}

}  // namespace tessary
