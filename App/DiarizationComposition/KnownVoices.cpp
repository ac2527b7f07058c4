// Working out who spoke: naming generic speakers after enrolled voices,
// attributing a whole recording's lines to speakers, and the raw turns.
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "App/DiarizationComposition/SpeakerOperations.h"
#include "Diarization/Service/DiarizationService.h"

namespace tessary {

namespace {

struct VoiceCandidate {
  std::string label;
  std::string name;
  float distance = 0;
};

// seconds × 16000, truncated, within 0…count. Non-finite times are refused by the caller.
std::size_t sampleIndex(double seconds, std::size_t count) {
  const double index = std::trunc(seconds * SpeakerOperations::kSampleRate);
  if (index <= 0) return 0;
  if (index >= static_cast<double>(count)) return count;
  return static_cast<std::size_t>(index);
}

std::set<std::string> speakerLabels(const std::vector<Segment>& segments) {
  std::set<std::string> labels;
  for (const Segment& segment : segments) {
    if (segment.speaker) labels.insert(*segment.speaker);
  }
  return labels;
}

}  // namespace

std::set<std::string> SpeakerOperations::genericSpeakerLabels(const std::set<std::string>& labels) {
  std::set<std::string> generic;
  for (const std::string& label : labels) {
    if (VoiceprintStore::isGenericLabel(label)) generic.insert(label);
  }
  return generic;
}

std::vector<float> SpeakerOperations::speakerAudioExcerpt(const std::string& speaker,
                                                          const std::vector<Segment>& segments,
                                                          const std::vector<float>& samples) {
  std::vector<float> excerpt;
  excerpt.reserve(kExcerptSamples);
  for (const Segment& segment : segments) {
    if (excerpt.size() >= kExcerptSamples) break;
    if (segment.speaker != speaker || !segment.tsStart || !segment.tsEnd) continue;
    const double start = *segment.tsStart;
    const double end = *segment.tsEnd;
    if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) continue;
    const std::size_t lo = sampleIndex(start, samples.size());
    const std::size_t hi = sampleIndex(end, samples.size());
    if (lo < hi) excerpt.insert(excerpt.end(), samples.begin() + lo, samples.begin() + hi);
  }
  if (excerpt.size() > kExcerptSamples) excerpt.resize(kExcerptSamples);
  return excerpt;
}

VoiceIdentification SpeakerOperations::identifyKnownVoices(const DocumentID& documentID,
                                                           const std::optional<PCMBuffer>& pcm) {
  const auto unchanged = [](std::string sentence) {
    return VoiceIdentification{SpeakerMutation::noChange(std::move(sentence)), {}};
  };
  const auto failed = [](SpeakerCorrectionFailure failure) {
    return VoiceIdentification{SpeakerMutation::failed(std::move(failure)), {}};
  };

  std::vector<SpeakerProfile> profiles;
  try {
    profiles = voiceprints_.readProfiles().value_or(std::vector<SpeakerProfile>{});
  } catch (const std::exception&) {
    // Unreadable is not the same as empty: the user has voices we cannot see.
    return failed(SpeakerCorrectionFailure::enrolledVoicesUnreadable());
  }
  if (profiles.empty()) return unchanged("No voices are enrolled yet.");

  std::vector<float> samples;
  if (pcm) {
    samples = pcm->samples;
  } else {
    const auto audio = savedAudio(documentID);
    if (!audio) return unchanged("This recording has no saved audio to match against.");
    try {
      samples = decode(*audio).samples;
    } catch (const std::exception&) {
      return failed(
          SpeakerCorrectionFailure::audioUnavailable(SpeakerCorrectionFailure::kSavedAudioUndecodable));
    }
  }

  auto loaded = loadForOperation(documentID);
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&loaded)) return failed(*failure);
  auto& [segments, snapshot] = std::get<LoadedTranscript>(loaded);

  // A std::set iterates in plain string order: "Speaker 10" before "Speaker 2".
  const std::set<std::string> generic = genericSpeakerLabels(speakerLabels(segments));
  if (generic.empty()) return unchanged("Every speaker here already has a name.");

  std::vector<VoiceCandidate> candidates;
  for (const std::string& label : generic) {
    const std::vector<float> excerpt = speakerAudioExcerpt(label, segments, samples);
    if (excerpt.size() < kMinimumSamples) continue;
    std::optional<Voiceprint> voiceprint;
    try {
      voiceprint = diarization().embedding(excerpt);
    } catch (const std::exception&) {
      continue;  // one voice that cannot be analysed does not stop the others
    }
    if (!voiceprint || voiceprint->vector.empty()) continue;
    if (auto match = VoiceprintStore::bestMatch(profiles, voiceprint->vector, voiceprint->identity)) {
      candidates.push_back(VoiceCandidate{label, match->name, match->distance});
    }
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const VoiceCandidate& a, const VoiceCandidate& b) { return a.distance < b.distance; });
  std::map<std::string, std::string> named;
  std::set<std::string> usedNames;
  for (const VoiceCandidate& candidate : candidates) {
    if (usedNames.contains(candidate.name) || candidate.name == candidate.label) continue;
    named[candidate.label] = candidate.name;
    usedNames.insert(candidate.name);
  }
  if (named.empty()) return unchanged("No enrolled voice matched anyone here.");

  int changed = 0;
  for (Segment& segment : segments) {
    if (!segment.speaker) continue;
    auto found = named.find(*segment.speaker);
    if (found == named.end()) continue;
    segment.speaker = found->second;
    ++changed;
  }
  if (auto refusal = replaceSpeakerTranscript(segments, documentID, snapshot)) return failed(*refusal);
  return VoiceIdentification{SpeakerMutation::committed(changed), std::move(named)};
}

DiarizationOutcome SpeakerOperations::identifySpeakers(const DocumentID& documentID,
                                                       std::optional<int> requested) {
  const auto audio = savedAudio(documentID);
  if (!audio) return DiarizationOutcome::noChange("This recording has no saved audio to work from.");
  PCMBuffer pcm;
  try {
    pcm = decode(*audio);
  } catch (const std::exception&) {
    return DiarizationOutcome::failed(
        SpeakerCorrectionFailure::audioUnavailable(SpeakerCorrectionFailure::kSavedAudioUndecodable));
  }

  auto loaded = loadForOperation(documentID);
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&loaded))
    return DiarizationOutcome::failed(*failure);
  const LoadedTranscript& transcript = std::get<LoadedTranscript>(loaded);
  if (transcript.segments.empty())
    return DiarizationOutcome::noChange("There is no transcript to attribute yet.");

  std::vector<Segment> assigned;
  try {
    assigned = diarization().assign(transcript.segments, pcm, requested);
  } catch (const std::exception& error) {
    indexDocument(documentID);
    return DiarizationOutcome::failed(SpeakerCorrectionFailure::diarizerFailed(error.what()));
  }

  if (DiarizationService::speakerCount(assigned) >= 2) {
    std::vector<Segment> numbered = numberSpeakers(std::move(assigned));
    if (auto refusal = replaceSpeakerTranscript(numbered, documentID, transcript.snapshot)) {
      indexDocument(documentID);
      return DiarizationOutcome::failed(*refusal);
    }
    const int count = storedSpeakerCount(documentID, DiarizationService::speakerCount(numbered));
    if (count > 0) {
      (void)identifyKnownVoices(documentID, pcm);
    } else {
      indexDocument(documentID);
    }
    return DiarizationOutcome::committed(count, requested);
  }

  DiarizationOutcome split = splitRecordingBySpeaker(documentID, pcm, requested, transcript);
  const auto* committed = split.committedValue();
  if (committed && committed->speakers > 0) {
    (void)identifyKnownVoices(documentID, pcm);
  } else {
    indexDocument(documentID);
  }
  return split;
}

std::vector<SpeakerTurn> SpeakerOperations::speakerTurns(const DocumentID& documentID,
                                                         std::optional<int> speakers) {
  const auto audio = savedAudio(documentID);
  if (!audio) return {};
  try {
    return diarization().turns(decode(*audio), speakers);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessary
