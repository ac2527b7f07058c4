// The production speaker-separation backend over our own diarizer. It keeps
// nothing between calls: every call builds a diarizer, prepares its model
// folder (writing the built-in settings when files are missing) and runs it,
// all inside a resource-scheduler lease for the capture phase, so that
// diarization takes its turn with the other heavy work.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Transcription/Diarizer/DiarizationBackend.h"
#include "Transcription/Diarizer/Diarizer.h"

namespace tessary {

class SpeakerDiarizationBackend final : public DiarizationBackend {
 public:
  // Buffers shorter than one second at 16 kHz are not diarized.
  static constexpr std::size_t kMinimumSamples = 16000;

  struct Options {
    // None: the process-wide scheduler.
    std::shared_ptr<ResourceScheduler> scheduler;
  };

  SpeakerDiarizationBackend();
  explicit SpeakerDiarizationBackend(Options options);

  // Readies the model folder; never fails.
  void prewarm();

  // Speaker turns sorted by start, labelled "Speaker 1", "Speaker 2" …; a
  // count of 1 or more asks for exactly that many speakers. The clustering
  // threshold is "TESSARY_DIAR_THRESHOLD" when valid, read on every call.
  std::vector<SpeakerTurn> diarize(const PCMBuffer& buffer, std::optional<int> speakers) override;
  using DiarizationBackend::diarize;

  // The unit mean of the chunk embeddings, stamped with the model identity
  // confirmed around the load; none on any failure.
  std::optional<Voiceprint> embedding(const std::vector<float>& samples) override;

  // Nothing is held between calls, so there is nothing to release.
  void unload() {}

  // --- The rules the operations are made of ------------------------------------

  static diarizer::DiarizerConfig standardConfig(bool exposeChunkEmbeddings);

  // "Speaker " and the identifier from its first numeric character on; the
  // identifier unchanged when it has none.
  static std::string turnLabel(std::string_view identifier);

  // The element-wise sum of the 256-value chunk vectors, at unit length; none
  // when there are no chunks, the first is not 256 values, or the sum is zero.
  static std::optional<std::vector<float>> meanChunkEmbedding(
      const std::optional<std::vector<diarizer::ChunkEmbedding>>& chunks);

  // Diarizer segments as turns, sorted by start (stable).
  static std::vector<SpeakerTurn> turnsOf(const std::vector<diarizer::DiarizerSegment>& segments);

 private:
  ResourceScheduler& scheduler() const;

  std::shared_ptr<ResourceScheduler> scheduler_;
};

}  // namespace tessary
