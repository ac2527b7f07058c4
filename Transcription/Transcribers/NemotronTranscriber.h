// The streaming multilingual speech engine (the `nemotron35` choice): batch
// transcription with word timings, and streamed partial texts. Loaded
// recognisers are shared through one process-wide cache keyed by model
// folder; streams and batches hold a capture-phase lease for their run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Transcription/Toolkit/SpeechToolkit.h"
#include "Transcription/Transcribers/SpeechModelAssets.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

// Streaming and prewarm never use a longer chunk than this.
inline constexpr std::int64_t kNemotronStreamingChunkCapMs = 1120;

class NemotronModel {
 public:
  NemotronModel(std::shared_ptr<speechkit::SpeechToolkit> toolkit,
                std::shared_ptr<ResourceScheduler> scheduler);

  static const std::shared_ptr<NemotronModel>& shared();

  // The recogniser for the code's variant, made present and loaded on first
  // use. Throws SpeechModelUnavailable when the model files are not in place.
  std::shared_ptr<speechkit::MultilingualStreamingRecognizer> manager(std::string_view languageCode,
                                                                      std::int64_t chunkMs);
  // The recogniser loaded from `folder`, loading it when not cached.
  std::shared_ptr<speechkit::MultilingualStreamingRecognizer> load(const std::filesystem::path& folder);

  // Empties the cache.
  void unload();

  speechkit::SpeechToolkit& toolkit() const { return *toolkit_; }
  const std::shared_ptr<ResourceScheduler>& scheduler() const { return scheduler_; }

 private:
  std::shared_ptr<speechkit::MultilingualStreamingRecognizer> cached(
      const std::filesystem::path& folder) const;

  std::shared_ptr<speechkit::SpeechToolkit> toolkit_;
  std::shared_ptr<ResourceScheduler> scheduler_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<speechkit::MultilingualStreamingRecognizer>> managers_;
};

namespace NemotronResources {

// Empties the cache of `NemotronModel::shared()`.
void unload();

}  // namespace NemotronResources

class NemotronTranscriber final : public Transcriber {
 public:
  explicit NemotronTranscriber(std::int64_t chunkMs,
                               std::shared_ptr<NemotronModel> model = NemotronModel::shared());

  std::int64_t chunkMs() const { return chunkMs_; }

  // Obtains the recogniser for streaming the code; false on any failure.
  bool prewarm(std::string_view languageCode);

  // The variant a stream of the code uses (chunk length capped).
  NemotronVariant streamVariant(std::string_view languageCode) const;
  // The variant a batch with the hint uses (chunk length as configured).
  NemotronVariant batchVariant(const std::optional<LanguageHint>& lang) const;

  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<LanguageHint>& lang) override;
  // The stream with the code "auto".
  PartialSegmentStream transcribeStream(ChunkStream chunks) override;
  // Partial texts (cleaned, empty ones left out), then the final text.
  // Missing model files finish it with SpeechModelUnavailable; other
  // failures with "Nemotron streaming failed: " and the reason.
  PartialSegmentStream transcribeStream(ChunkStream chunks, std::string languageCode);

 private:
  std::int64_t chunkMs_;
  std::shared_ptr<NemotronModel> model_;
};

}  // namespace tessary
