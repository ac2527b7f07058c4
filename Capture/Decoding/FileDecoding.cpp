#include "Capture/Decoding/FileDecoding.h"

#include <utility>

#include "Core/Runtime/Cancellation.h"

namespace tessary::AudioPCM {

StreamStats streamFile(const std::filesystem::path& url, double secondsPerBlock,
                       const std::function<void(PCMChunk)>& onChunk) {
  AudioBlockReader reader(url, secondsPerBlock);
  checkCancellation();
  while (auto chunk = reader.next()) {
    onChunk(std::move(*chunk));
    checkCancellation();
  }
  return reader.stats();
}

std::vector<PCMChunk> decodeFile(const std::filesystem::path& url, double secondsPerBlock) {
  std::vector<PCMChunk> chunks;
  streamFile(url, secondsPerBlock, [&](PCMChunk chunk) { chunks.push_back(std::move(chunk)); });
  return chunks;
}

}  // namespace tessary::AudioPCM
