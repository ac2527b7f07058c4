// Our offline speaker diarizer. Speech regions come from the energy
// detector; overlapping windows inside them get speaker vectors (cepstral and
// pitch statistics through the trained speaker projection, taken relative to
// the recording's own mean); the windows are clustered by cosine distance
// into a fine first partition (small clusters folded into their nearest
// neighbour), whose clusters are then joined pair by pair on the frames, the
// pair whose joint Gaussian loses least likelihood first; a frame-level
// Viterbi pass places the speaker changes of each level, also inside one
// speech region when speakers alternate without a pause. With an exact
// speaker count the joining stops there; without one, a Bayesian information
// criterion over the frames picks among the levels. Its settings are read
// from its model folder.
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
