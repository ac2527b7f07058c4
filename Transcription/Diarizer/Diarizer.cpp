#include "Transcription/Diarizer/Diarizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Transcription/Diarizer/AgglomerativeClustering.h"
#include "Transcription/Diarizer/MelCepstrum.h"
#include "Transcription/Diarizer/Resegmentation.h"
#include "Transcription/Diarizer/SpeakerCount.h"
#include "Transcription/Diarizer/SpeakerVectors.h"
#include "Transcription/Diarizer/SpeechRegions.h"

namespace tessary::diarizer {

namespace {

struct Window {
  double start = 0;
  double end = 0;
  std::size_t firstFrame = 0;
  std::size_t endFrame = 0;
  double centre() const { return (start + end) / 2; }
};

std::vector<Window> windowsOf(const std::vector<UtteranceBoundary>& regions,
                              const SegmentationSettings& settings, const MelCepstrum& cepstrum,
                              std::size_t frameCount) {
  double speech = 0;
  for (const auto& region : regions) speech += region.duration();
  const double step = std::max(settings.stepSeconds, speech / settings.maximumWindows);
  const bool anyLongEnough = std::any_of(regions.begin(), regions.end(), [&](const UtteranceBoundary& r) {
    return r.duration() >= settings.minimumWindowSeconds;
  });

  std::vector<Window> windows;
  const auto add = [&](double start, double end) {
    auto [first, last] = cepstrum.framesBetween(start, end, frameCount);
    if (last > first) windows.push_back({start, end, first, last});
  };
  for (const auto& region : regions) {
    if (anyLongEnough && region.duration() < settings.minimumWindowSeconds) continue;
    if (region.duration() <= settings.windowSeconds) {
      add(region.start, region.end);
      continue;
    }
    const double lastStart = region.end - settings.windowSeconds;
    double start = region.start;
    for (; start < lastStart; start += step) add(start, start + settings.windowSeconds);
    add(lastStart, region.end);  // the region's tail
  }
  return windows;
}

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  double dot = 0, na = 0, nb = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    dot += static_cast<double>(a[i]) * b[i];
    na += static_cast<double>(a[i]) * a[i];
    nb += static_cast<double>(b[i]) * b[i];
  }
  return na > 0 && nb > 0 ? dot / std::sqrt(na * nb) : 0;
}

// Window vectors relative to the recording's own mean: what every window of
// this recording shares (room, microphone, codec, language) drops out, and
// what is left tells the voices apart.
std::vector<std::vector<float>> centredOnRecording(const std::vector<std::vector<float>>& vectors) {
  std::vector<double> mean;
  std::size_t counted = 0;
  for (const auto& v : vectors) {
    double norm = 0;
    for (float x : v) norm += static_cast<double>(x) * x;
    if (!(norm > 0)) continue;  // silent windows stay out of the mean
    mean.resize(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) mean[i] += v[i];
    ++counted;
  }
  std::vector<std::vector<float>> centred = vectors;
  if (counted < 2) return centred;
  for (double& m : mean) m /= static_cast<double>(counted);
  for (auto& v : centred) {
    double norm = 0;
    for (float x : v) norm += static_cast<double>(x) * x;
    if (!(norm > 0)) continue;
    norm = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = static_cast<float>(v[i] - mean[i]);
      norm += static_cast<double>(v[i]) * v[i];
    }
    norm = std::sqrt(norm);
    for (float& x : v) x = norm > 0 ? static_cast<float>(x / norm) : 0.0f;
  }
  return centred;
}

// Each speech frame takes the label of the window whose middle is nearest.
std::vector<int> frameLabelsFromWindows(const std::vector<Window>& windows, const std::vector<int>& labels,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& regionFrames,
                                        const MelCepstrum& cepstrum, std::size_t frameCount) {
  std::vector<int> frameLabels(frameCount, -1);
  if (windows.empty()) return frameLabels;
  std::size_t w = 0;
  for (const auto& [first, end] : regionFrames) {
    for (std::size_t t = first; t < end; ++t) {
      const double time = cepstrum.frameCentre(t);
      while (w + 1 < windows.size() &&
             std::abs(windows[w + 1].centre() - time) <= std::abs(windows[w].centre() - time)) {
        ++w;
      }
      frameLabels[t] = labels[w];
    }
  }
  return frameLabels;
}

std::size_t distinctSpeakers(const std::vector<int>& frameLabels) {
  std::set<int> speakers(frameLabels.begin(), frameLabels.end());
  speakers.erase(-1);
  return speakers.size();
}

// Folds clusters with less speech than the minimum into the nearest larger
// one (by the cosine of their mean vectors), smallest first.

void foldSmallClusters(std::vector<int>& windowLabels, std::vector<int>& frameLabels,
                       const std::vector<std::vector<float>>& vectors, double minimumFrames) {
  for (;;) {
    std::map<int, std::size_t> frames;
    for (int label : frameLabels) {
      if (label >= 0) ++frames[label];
    }
    for (int label : windowLabels) frames.try_emplace(label, 0);
    if (frames.size() < 2) return;
    auto smallest = std::min_element(frames.begin(), frames.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
    if (static_cast<double>(smallest->second) >= minimumFrames) return;
    const int small = smallest->first;

    std::map<int, std::vector<float>> centroids;
    for (std::size_t i = 0; i < windowLabels.size(); ++i) {
      auto& centroid = centroids[windowLabels[i]];
      centroid.resize(vectors[i].size(), 0.0f);
      for (std::size_t k = 0; k < vectors[i].size(); ++k) centroid[k] += vectors[i][k];
    }
    int target = -1;
    double best = -2;
    for (const auto& [label, count] : frames) {
      if (label == small) continue;
      const double similarity = cosine(centroids[small], centroids[label]);
      if (target < 0 || similarity > best) {
        best = similarity;
        target = label;
      }
    }
    for (int& label : windowLabels) {
      if (label == small) label = target;
    }
    for (int& label : frameLabels) {
      if (label == small) label = target;
    }
  }
}

// Renumbers the labels 0 … k−1 in order of first appearance; returns k.
int renumber(std::vector<int>& windowLabels, std::vector<int>& frameLabels) {
  std::map<int, int> numbers;
  for (int label : frameLabels) {
    if (label >= 0) numbers.try_emplace(label, static_cast<int>(numbers.size()));
  }
  for (int label : windowLabels) numbers.try_emplace(label, static_cast<int>(numbers.size()));
  for (int& label : frameLabels) {
    if (label >= 0) label = numbers.at(label);
  }
  for (int& label : windowLabels) label = numbers.at(label);
  return static_cast<int>(numbers.size());
}

// The most clusters the window clustering hands to the joining on frames.
constexpr std::size_t kStartClusters = 16;

// One level of the joining: its refined turns, and the weight of the parameter
// cost its newest speaker pays (the one that the next join takes away).
struct Level {
  std::vector<int> frameLabels;
  double speakerPenalty = 0;
};

// Whether the mean log pitch of two labels' voiced frames differs by at least
// `logRatio`. One voice split by what it says keeps its pitch; two voices of
// one pitch are left to the criterion with the dearer cost.
bool pitchesDiffer(const FrameMatrix& frames, const std::vector<int>& frameLabels, std::pair<int, int> pair,
                   double logRatio) {
  double sum[2] = {0, 0};
  double voiced[2] = {0, 0};
  for (std::size_t t = 0; t < frameLabels.size() && t < frames.logPitch.size(); ++t) {
    if (frames.logPitch[t] == 0) continue;
    const int which = frameLabels[t] == pair.first ? 0 : (frameLabels[t] == pair.second ? 1 : -1);
    if (which < 0) continue;
    sum[which] += frames.logPitch[t];
    ++voiced[which];
  }
  if (voiced[0] < 1 || voiced[1] < 1) return false;
  return std::abs(sum[0] / voiced[0] - sum[1] / voiced[1]) >= logRatio;
}

// The level the criterion prefers, each speaker paying the cost of the join
// that would take it away (the coarsest level's speakers pay `basePenalty`).
std::vector<int> chooseLevel(const FrameMatrix& frames, std::size_t dimensions, std::vector<Level> levels,
                             double basePenalty) {
  std::vector<int> chosen;
  double best = -std::numeric_limits<double>::infinity();
  double penalties = 0;
  for (std::size_t i = levels.size(); i-- > 0;) {
    const auto speakers = static_cast<double>(std::max<std::size_t>(1, distinctSpeakers(levels[i].frameLabels)));
    penalties += i + 1 == levels.size() ? basePenalty * speakers : levels[i].speakerPenalty;
    const double criterion = partitionCriterion(frames, dimensions, levels[i].frameLabels, penalties / speakers);
    if (chosen.empty() || criterion > best) {
      best = criterion;
      chosen = std::move(levels[i].frameLabels);
    }
  }
  return chosen;
}

// Each window takes the label most of its frames carry; a window without
// speech frames keeps its own.
std::vector<int> windowLabelsFromFrames(const std::vector<Window>& windows, const std::vector<int>& frameLabels,
                                        std::vector<int> labels) {
  for (std::size_t i = 0; i < windows.size(); ++i) {
    std::map<int, std::size_t> counts;
    for (std::size_t t = windows[i].firstFrame; t < windows[i].endFrame && t < frameLabels.size(); ++t) {
      if (frameLabels[t] >= 0) ++counts[frameLabels[t]];
    }
    if (counts.empty()) continue;
    labels[i] = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first;
  }
  return labels;
}

std::string speakerId(int label) {
  return "S" + std::to_string(label + 1);
}

}  // namespace

Diarizer::Diarizer(DiarizerConfig config) : config_(std::move(config)) {}

void Diarizer::prepareModels(const std::filesystem::path& folder) {
  parameters_ = prepareModelFolder(folder);
}

void Diarizer::useParameters(DiarizerParameters parameters) {
  parameters_ = std::move(parameters);
}

DiarizerResult Diarizer::process(std::span<const float> samples) const {
  if (!parameters_) throw TessaryError::invalidInput("The diarizer's models are not prepared");
  const DiarizerParameters& p = *parameters_;
  const int rate = p.features.sampleRate;

  const MelCepstrum cepstrum(p.features);
  const FrameMatrix frames = cepstrum.compute(samples);
  checkCancellation();
  const auto regions = speechRegions(samples, p.segmentation, rate);
  std::vector<std::pair<std::size_t, std::size_t>> regionFrames;
  for (const auto& region : regions)
    regionFrames.push_back(cepstrum.framesBetween(region.start, region.end, frames.rows));
  const std::vector<Window> windows = windowsOf(regions, p.segmentation, cepstrum, frames.rows);

  const SpeakerVectors speakerVectors(p);
  std::vector<std::vector<float>> vectors;
  vectors.reserve(windows.size());
  for (const Window& window : windows) {
    vectors.push_back(
        speakerVectors.normalised(speakerVectors.statistics(frames, window.firstFrame, window.endFrame)));
  }
  checkCancellation();

  std::optional<int> exactCount = config_.numberOfSpeakers;
  if (exactCount && *exactCount < 1) exactCount.reset();
  const std::vector<std::vector<float>> centred = centredOnRecording(vectors);
  const double minimumClusterFrames = p.clustering.minimumClusterSeconds / p.features.hopSeconds;
  const auto dimensions = static_cast<std::size_t>(p.features.cepstra);
  const auto refine = [&](std::vector<int> labels, int clusters) {
    if (!p.resegmentation.enabled || clusters < 2) return labels;
    return resegment(frames, std::move(labels), clusters, regionFrames, p.resegmentation, dimensions);
  };
  const std::vector<ClusterMerge> merges = mergeOrder(centred);
  const std::size_t thresholdLevel = mergesBelow(merges, config_.clusteringThreshold);
  std::vector<int> windowLabels;
  std::vector<int> frameLabels;
  if (!exactCount && thresholdLevel == merges.size()) {
    // A threshold that joins every window leaves one speaker.
    windowLabels = labelsAfter(centred.size(), merges);
    frameLabels = frameLabelsFromWindows(windows, windowLabels, regionFrames, cepstrum, frames.rows);
  } else {
    // Window means of two similar voices can lie nearer than those of one
    // voice in two moods, so the windows only make a fine first partition;
    // its clusters are then joined pair by pair on the frames themselves,
    // the pair that loses least likelihood first, each level's turns refined.
    // Without a count, the criterion picks among the levels.
    const std::size_t finest = merges.size() + 1 > kStartClusters ? merges.size() + 1 - kStartClusters : 0;
    const std::size_t startLevel = std::min(thresholdLevel, finest);
    std::vector<int> labels = labelsAfter(centred.size(), std::span(merges).first(startLevel));
    std::vector<int> perFrame = frameLabelsFromWindows(windows, labels, regionFrames, cepstrum, frames.rows);
    foldSmallClusters(labels, perFrame, centred, minimumClusterFrames);
    int clusters = renumber(labels, perFrame);
    const int target = exactCount.value_or(1);
    if (exactCount && clusters < target) {
      // Fewer clusters than asked for: the window clustering alone reaches the count.
      labels = clusterByCosine(centred, config_.clusteringThreshold, exactCount);
      perFrame = frameLabelsFromWindows(windows, labels, regionFrames, cepstrum, frames.rows);
      clusters = renumber(labels, perFrame);
    }
    std::vector<Level> levels;  // finest first
    for (;;) {
      // Each level's turns are refined on their own; the joining goes on
      // from the unrefined level, since refining many small clusters can
      // hand one of them every frame. A count the caller knows wins over
      // finer turn boundaries.
      std::vector<int> refined = refine(perFrame, clusters);
      if (distinctSpeakers(refined) != distinctSpeakers(perFrame)) refined = perFrame;
      checkCancellation();
      if (!exactCount) {
        levels.push_back({std::move(refined), p.clustering.samePitchCountPenalty});
      } else {
        frameLabels = std::move(refined);
      }
      if (clusters <= target) break;
      const auto pair = closestPair(frames, dimensions, perFrame);
      if (!pair) break;
      if (!exactCount && pitchesDiffer(frames, levels.back().frameLabels, *pair, p.clustering.samePitchLogRatio))
        levels.back().speakerPenalty = p.clustering.countPenalty;
      for (int& label : perFrame) {
        if (label == pair->second) label = pair->first;
      }
      for (int& label : labels) {
        if (label == pair->second) label = pair->first;
      }
      clusters = renumber(labels, perFrame);
    }
    if (!exactCount) frameLabels = chooseLevel(frames, dimensions, std::move(levels), p.clustering.countPenalty);
    windowLabels = windowLabelsFromFrames(windows, frameLabels, labels);
  }
  renumber(windowLabels, frameLabels);
  checkCancellation();

  DiarizerResult result;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const auto [first, end] = regionFrames[r];
    double runStart = regions[r].start;
    for (std::size_t t = first; t < end; ++t) {
      if (t + 1 < end && frameLabels[t + 1] == frameLabels[t]) continue;
      const double runEnd =
          t + 1 == end ? regions[r].end : cepstrum.frameCentre(t) + p.features.hopSeconds / 2;
      if (frameLabels[t] >= 0) {
        const std::string id = speakerId(frameLabels[t]);
        auto& segments = result.segments;
        if (!segments.empty() && segments.back().speakerId == id &&
            runStart - segments.back().end < p.clustering.minimumGapSeconds) {
          segments.back().end = static_cast<float>(runEnd);
        } else {
          segments.push_back({id, static_cast<float>(runStart), static_cast<float>(runEnd)});
        }
      }
      runStart = runEnd;
    }
  }

  if (config_.exposeChunkEmbeddings) {
    std::vector<ChunkEmbedding> chunks;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      chunks.push_back({speakerId(windowLabels[i]), static_cast<float>(windows[i].start),
                        static_cast<float>(windows[i].end), speakerVectors.embedding(vectors[i])});
    }
    result.chunkEmbeddings = std::move(chunks);
  }
  return result;
}

}  // namespace tessary::diarizer
