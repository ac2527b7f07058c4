#include "App/ContentServices/LiveAudioDecoder.h"

#include "Core/Runtime/Cancellation.h"

namespace tessary {

PCMBuffer LiveAudioDecoder::decodeFile(const std::filesystem::path& url) {
  AudioBlockReader reader(url, 1.0);
  PCMBuffer buffer{{}, AudioFormat::pcm16kMono()};
  // One reservation for the whole file, so a long recording does not regrow.
  if (const std::int64_t expected = reader.expectedSamples(); expected > 0) {
    buffer.samples.reserve(static_cast<std::size_t>(expected));
  }
  while (auto block = reader.next()) {
    checkCancellation();
    buffer.samples.insert(buffer.samples.end(), block->samples.begin(), block->samples.end());
  }
  return buffer;
}

std::unique_ptr<AudioBlockReading> LiveAudioDecoder::blockReader(
    const std::filesystem::path& url, double secondsPerBlock,
    const std::optional<std::filesystem::path>& replayTo) {
  return std::make_unique<LiveAudioBlockReader>(url, secondsPerBlock, replayTo);
}

}  // namespace tessary
