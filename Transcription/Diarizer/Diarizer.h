// Our offline speaker diarizer. Speech regions come from the energy
// detector; overlapping windows inside them get speaker vectors (cepstral
// statistics, taken relative to the recording's own mean); the windows are
// clustered by cosine distance; a frame-level Viterbi pass then places the
// speaker changes, also inside one speech region when speakers alternate
// without a pause. With an exact speaker count the clustering stops there;
// without one, every level from where the threshold stops merging up to a
// single cluster, small clusters folded into their nearest neighbour, is a
// candidate, and a Bayesian information criterion over the frames picks the
// count. Its settings are read from its model folder.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Transcription/Diarizer/DiarizerParameters.h"

namespace tessary::diarizer {

struct DiarizerConfig {
  double clusteringThreshold = 0.6;
  std::optional<int> numberOfSpeakers;  // exact count, when known
  bool exposeChunkEmbeddings = false;
};

struct DiarizerSegment {
  std::string speakerId;  // "S" and the speaker's number, counting from 1 in order of first speech
  float start = 0;        // seconds from the first sample
  float end = 0;

  bool operator==(const DiarizerSegment&) const = default;
};

struct ChunkEmbedding {
  std::string speakerId;
  float start = 0;
  float end = 0;
  std::vector<float> vector;  // unit length, `dimension` values; all zero for a silent chunk
};

struct DiarizerResult {
  std::vector<DiarizerSegment> segments;
  std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
};

class Diarizer {
 public:
  explicit Diarizer(DiarizerConfig config);

  // Writes any missing model file into `folder` and loads the settings;
  // throws when the folder cannot be written or a file is damaged.
  void prepareModels(const std::filesystem::path& folder);
  // Uses the given settings without touching the disk.
  void useParameters(DiarizerParameters parameters);

  // 16 kHz mono samples. Throws TessaryError::invalidInput before the models are prepared.
  DiarizerResult process(std::span<const float> samples) const;

  const DiarizerConfig& config() const { return config_; }
  const std::optional<DiarizerParameters>& parameters() const { return parameters_; }

 private:
  DiarizerConfig config_;
  std::optional<DiarizerParameters> parameters_;
};

}  // namespace tessary::diarizer
