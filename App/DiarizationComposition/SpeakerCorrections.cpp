// The user's corrections of who said what: giving every line in a time window
// to one speaker, and renaming (or merging) a speaker, optionally learning
// the voice under the new name. Only `speaker` of existing lines changes.
#include <algorithm>

#include "App/DiarizationComposition/SpeakerOperations.h"
#include "Core/Text/Text.h"

namespace tessary {

namespace {

// A line without an end time counts as the instant of its start.
bool overlapsWindow(const Segment& line, double start, double end) {
  if (!line.tsStart) return false;
  const double lineEnd = line.tsEnd.value_or(*line.tsStart);
  return *line.tsStart < end && start < lineEnd;
}

}  // namespace

SpeakerMutation SpeakerOperations::reassignLines(const DocumentID& documentID, const std::string& speaker,
                                                 double start, double end) {
  const std::string name = text::trimmingWhitespaceAndNewlines(speaker);
  if (name.empty()) return SpeakerMutation::noChange("A line needs a speaker name.");

  auto loaded = loadForOperation(documentID);
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&loaded))
    return SpeakerMutation::failed(*failure);
  auto& [segments, snapshot] = std::get<LoadedTranscript>(loaded);
  if (segments.empty()) return SpeakerMutation::noChange("There is no transcript to correct yet.");

  int changed = 0;
  for (Segment& line : segments) {
    if (line.speaker == name || !overlapsWindow(line, start, end)) continue;
    line.speaker = name;
    ++changed;
  }
  if (changed == 0) return SpeakerMutation::noChange("Those lines are already " + name + ".");

  if (auto refusal = replaceSpeakerTranscript(segments, documentID, snapshot)) {
    return SpeakerMutation::failed(*refusal);
  }
  return SpeakerMutation::committed(changed);
}

SpeakerRenameResult SpeakerOperations::renameSpeaker(const DocumentID& documentID, const std::string& from,
                                                     const std::string& to, bool learnVoice) {
  const auto notLearned = [] { return VoiceEnrolment::skipped(busy_outcome::kRenameNotLearned); };
  const auto unchanged = [&](SpeakerMutation transcript, bool merged = false) {
    return SpeakerRenameResult{std::move(transcript), merged, notLearned()};
  };

  const std::string name = text::trimmingWhitespaceAndNewlines(to);
  if (name.empty() || name == from) {
    return unchanged(SpeakerMutation::noChange("That is already this speaker’s name."));
  }

  auto loaded = loadForOperation(documentID);
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&loaded)) {
    return unchanged(SpeakerMutation::failed(*failure));
  }
  auto& [segments, snapshot] = std::get<LoadedTranscript>(loaded);
  if (segments.empty()) return unchanged(SpeakerMutation::noChange("There is no transcript to rename yet."));

  const bool merged = std::any_of(segments.begin(), segments.end(),
                                  [&](const Segment& line) { return line.speaker == name; });
  int changed = 0;
  for (Segment& line : segments) {
    if (line.speaker != from) continue;
    line.speaker = name;
    ++changed;
  }
  if (changed == 0) {
    return unchanged(SpeakerMutation::noChange("No lines here are labelled " + from + "."), merged);
  }

  if (auto refusal = replaceSpeakerTranscript(segments, documentID, snapshot)) {
    return unchanged(SpeakerMutation::failed(*refusal), merged);
  }

  const SpeakerMutation committed = SpeakerMutation::committed(changed);
  if (!learnVoice) {
    return SpeakerRenameResult{committed, merged,
                               VoiceEnrolment::skipped("Learning this voice wasn’t requested.")};
  }
  if (merged) {
    return SpeakerRenameResult{
        committed, true,
        VoiceEnrolment::skipped("Merged speakers aren’t learned: that audio holds more than one voice.")};
  }
  // The changed lines now carry the new name, so it is also the label to learn from.
  return SpeakerRenameResult{committed, false, enrolSpeakerVoice(documentID, name, name)};
}

}  // namespace tessary
