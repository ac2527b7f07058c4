// The capture module's FFmpeg decoding behind the pipeline's decoding ports:
// whole files into one 16 kHz mono buffer, or block by block with an optional
// replay copy.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Capture/Decoding/AudioBlockReader.h"
#include "Pipelines/Ports/AudioDecoding.h"

namespace tessary {

class LiveAudioBlockReader final : public AudioBlockReading {
 public:
  LiveAudioBlockReader(const std::filesystem::path& url, double secondsPerBlock,
                       const std::optional<std::filesystem::path>& replayTo)
      : reader_(url, secondsPerBlock, replayTo) {}

  std::optional<PCMChunk> next() override { return reader_.next(); }
  double sourceDuration() const override { return reader_.sourceDuration(); }
  std::optional<std::filesystem::path> finishReplay() override { return reader_.finishReplay(); }
  void abortReplay() noexcept override { reader_.abortReplay(); }

 private:
  AudioBlockReader reader_;
};

class LiveAudioDecoder final : public AudioDecoding, public AudioBlockDecoding {
 public:
  PCMBuffer decodeFile(const std::filesystem::path& url) override;
  std::unique_ptr<AudioBlockReading> blockReader(
      const std::filesystem::path& url, double secondsPerBlock,
      const std::optional<std::filesystem::path>& replayTo) override;
};

}  // namespace tessary
