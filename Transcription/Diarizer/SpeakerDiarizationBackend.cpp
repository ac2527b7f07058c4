#include "Transcription/Diarizer/SpeakerDiarizationBackend.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Core/Text/Graphemes.h"
#include "Transcription/Diarizer/ClusteringThreshold.h"
#include "Transcription/Diarizer/DiarizationArtifacts.h"

namespace tessary {

namespace {

constexpr std::size_t kEmbeddingSize = 256;

// Whether a character (by its first code point) is a number of any kind.
bool isNumeric(std::string_view character) {
  if (character.empty()) return false;
  UChar32 c = 0;
  int32_t offset = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()),
          c);
  return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

diarizer::Diarizer preparedDiarizer(const diarizer::DiarizerConfig& config) {
  diarizer::Diarizer diarizer(config);
  diarizer.prepareModels(DiarizationArtifacts::artifactRoot());
  return diarizer;
}

}  // namespace

SpeakerDiarizationBackend::SpeakerDiarizationBackend() : SpeakerDiarizationBackend(Options{}) {}

SpeakerDiarizationBackend::SpeakerDiarizationBackend(Options options)
    : scheduler_(std::move(options.scheduler)) {}

ResourceScheduler& SpeakerDiarizationBackend::scheduler() const {
  return scheduler_ ? *scheduler_ : ResourceScheduler::shared();
}

diarizer::DiarizerConfig SpeakerDiarizationBackend::standardConfig(bool exposeChunkEmbeddings) {
  diarizer::DiarizerConfig config;
  config.clusteringThreshold = kDefaultClusteringThreshold;
  config.exposeChunkEmbeddings = exposeChunkEmbeddings;
  return config;
}

void SpeakerDiarizationBackend::prewarm() {
  try {
    scheduler().withLease(ResourcePhase::capture, [](const ResourceScheduler::Lease&) {
      (void)preparedDiarizer(standardConfig(false));
    });
  } catch (...) {
    // Readiness is checked again where the models are used.
  }
}

std::vector<SpeakerTurn> SpeakerDiarizationBackend::diarize(const PCMBuffer& buffer,
                                                            std::optional<int> speakers) {
  if (buffer.samples.size() < kMinimumSamples) return {};
  return scheduler().withLease(ResourcePhase::capture, [&](const ResourceScheduler::Lease&) {
    scheduler().noteLoaded(ResourceRole::diarization);
    diarizer::DiarizerConfig config = standardConfig(false);
    config.clusteringThreshold = clusteringThresholdFromEnvironment();
    if (speakers && *speakers >= 1) config.numberOfSpeakers = *speakers;
    const diarizer::Diarizer diarizer = preparedDiarizer(config);
    return turnsOf(diarizer.process(buffer.samples).segments);
  });
}

std::optional<Voiceprint> SpeakerDiarizationBackend::embedding(const std::vector<float>& samples) {
  if (samples.size() < kMinimumSamples) return std::nullopt;
  try {
    return scheduler().withLease(ResourcePhase::capture, [&](const ResourceScheduler::Lease&) {
      scheduler().noteLoaded(ResourceRole::diarization);
      const diarizer::DiarizerConfig config = standardConfig(true);
      return DiarizationArtifacts::voiceprint<diarizer::Diarizer>(
          DiarizationArtifacts::defaultArtifacts(), [&] { return preparedDiarizer(config); },
          [&](diarizer::Diarizer& diarizer) {
            return meanChunkEmbedding(diarizer.process(samples).chunkEmbeddings);
          });
    });
  } catch (...) {
    return std::nullopt;
  }
}

std::string SpeakerDiarizationBackend::turnLabel(std::string_view identifier) {
  const auto boundaries = text::detail::graphemeBoundaries(identifier);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    if (isNumeric(identifier.substr(boundaries[i], boundaries[i + 1] - boundaries[i]))) {
      return "Speaker " + std::string(identifier.substr(boundaries[i]));
    }
  }
  return std::string(identifier);
}

std::optional<std::vector<float>> SpeakerDiarizationBackend::meanChunkEmbedding(
    const std::optional<std::vector<diarizer::ChunkEmbedding>>& chunks) {
  if (!chunks || chunks->empty() || chunks->front().vector.size() != kEmbeddingSize) return std::nullopt;
  std::vector<double> sum(kEmbeddingSize, 0.0);
  for (const auto& chunk : *chunks) {
    if (chunk.vector.size() != kEmbeddingSize) continue;
    for (std::size_t i = 0; i < kEmbeddingSize; ++i) sum[i] += chunk.vector[i];
  }
  double squares = 0;
  for (double x : sum) squares += x * x;
  if (!(squares > 0)) return std::nullopt;
  const double norm = std::sqrt(squares);
  std::vector<float> unit(kEmbeddingSize);
  for (std::size_t i = 0; i < kEmbeddingSize; ++i) unit[i] = static_cast<float>(sum[i] / norm);
  return unit;
}

std::vector<SpeakerTurn> SpeakerDiarizationBackend::turnsOf(
    const std::vector<diarizer::DiarizerSegment>& segments) {
  std::vector<SpeakerTurn> turns;
  turns.reserve(segments.size());
  for (const auto& segment : segments) {
    turns.push_back(
        {turnLabel(segment.speakerId), static_cast<double>(segment.start), static_cast<double>(segment.end)});
  }
  std::stable_sort(turns.begin(), turns.end(),
                   [](const SpeakerTurn& a, const SpeakerTurn& b) { return a.start < b.start; });
  return turns;
}

}  // namespace tessary
