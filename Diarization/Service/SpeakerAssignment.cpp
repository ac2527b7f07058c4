#include "Diarization/Service/SpeakerAssignment.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Core/Domain/Identifiers.h"

namespace tessary {

std::optional<std::string> dominantSpeaker(const std::vector<SpeakerTurn>& turns, double start, double end) {
  // Totals in order of first overlap, so equal totals resolve the same way every time.
  std::vector<std::pair<std::string, double>> totals;
  for (const SpeakerTurn& turn : turns) {
    const double lo = std::max(start, turn.start);
    const double hi = std::min(turn.end, end);
    if (!(lo < hi)) continue;
    auto found =
        std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == turn.speaker; });
    if (found == totals.end()) {
      totals.emplace_back(turn.speaker, hi - lo);
    } else {
      found->second += hi - lo;
    }
  }
  if (!totals.empty()) {
    const auto* best = &totals.front();
    for (const auto& candidate : totals) {
      if (candidate.second > best->second) best = &candidate;
    }
    return best->first;
  }

  const double middle = (start + end) * 0.5;
  const SpeakerTurn* nearest = nullptr;
  double nearestDistance = 0;
  for (const SpeakerTurn& turn : turns) {
    const double distance = std::abs((turn.start + turn.end) * 0.5 - middle);
    if (!nearest || distance < nearestDistance) {
      nearest = &turn;
      nearestDistance = distance;
    }
  }
  if (!nearest) return std::nullopt;
  return nearest->speaker;
}

std::vector<Segment> splitByWords(const Segment& segment, const std::vector<Word>& words,
                                  const std::vector<SpeakerTurn>& turns) {
  std::vector<std::optional<std::string>> labels;
  labels.reserve(words.size());
  for (const Word& word : words) labels.push_back(dominantSpeaker(turns, word.start, word.end));
  if (labels.size() >= 3) {
    for (std::size_t i = 2; i < labels.size(); ++i) {
      if (labels[i - 2] && labels[i] && *labels[i - 2] == *labels[i] && labels[i - 1] != labels[i]) {
        labels[i - 1] = labels[i - 2];
      }
    }
  }

  std::vector<Segment> pieces;
  for (std::size_t first = 0; first < words.size();) {
    std::size_t end = first + 1;
    while (end < words.size() && labels[end] == labels[first]) ++end;
    std::vector<Word> run(words.begin() + static_cast<std::ptrdiff_t>(first),
                          words.begin() + static_cast<std::ptrdiff_t>(end));
    std::string text;
    for (const Word& word : run) {
      if (!text.empty()) text += ' ';
      text += word.text;
    }
    pieces.push_back(Segment{SegmentID::make(), segment.documentID, segment.idx, segment.source,
                             labels[first], run.front().start, run.back().end, std::move(text),
                             std::move(run)});
    first = end;
  }
  return pieces;
}

std::vector<Segment> assignSpeakers(const std::vector<Segment>& segments,
                                    const std::vector<SpeakerTurn>& turns) {
  if (turns.empty()) return segments;
  std::vector<Segment> result;
  result.reserve(segments.size());
  for (const Segment& segment : segments) {
    if (segment.words && !segment.words->empty()) {
      for (Segment& piece : splitByWords(segment, *segment.words, turns)) result.push_back(std::move(piece));
    } else if (segment.tsStart && segment.tsEnd && *segment.tsStart < *segment.tsEnd) {
      Segment labelled = segment;
      labelled.speaker = dominantSpeaker(turns, *segment.tsStart, *segment.tsEnd);
      result.push_back(std::move(labelled));
    } else {
      result.push_back(segment);
    }
  }
  return result;
}

int speakerCount(const std::vector<Segment>& segments) {
  std::set<std::string> speakers;
  for (const Segment& segment : segments) {
    if (segment.speaker) speakers.insert(*segment.speaker);
  }
  return static_cast<int>(speakers.size());
}

}  // namespace tessary
