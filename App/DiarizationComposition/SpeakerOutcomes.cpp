#include "App/DiarizationComposition/SpeakerOutcomes.h"

#include <string>

#include "Core/Domain/Overloaded.h"

namespace tessary {

SpeakerCorrectionFailure::SpeakerCorrectionFailure(Case kind, std::string payload)
    : case_(kind), payload_(std::move(payload)) {
  what_ = diagnosticDescription();
}

std::string SpeakerCorrectionFailure::message() const {
  switch (case_) {
    case Case::busy:
      return payload_ + " is still running. Try again once it finishes.";
    case Case::transcriptUnreadable:
      return "Couldn’t read this transcript, so nothing was changed.";
    case Case::writeFailed:
      return "Couldn’t save the change. The transcript is unchanged.";
    case Case::audioUnavailable:
      return "This recording’s audio isn’t available, so speakers can’t be worked out from it.";
    case Case::diarizerFailed:
      return "Couldn’t tell the speakers apart. The transcript is unchanged.";
    case Case::transcriptionFailed:
      return "Couldn’t re-transcribe part of this recording, so nothing was changed.";
    case Case::superseded:
      return "This transcript changed while the correction was running, so nothing was changed.";
    case Case::vocabularyUnreadable:
      return "Your vocabulary file couldn’t be read, so this wasn’t re-transcribed — doing so would have "
             "dropped "
             "your custom terms. The transcript is unchanged.";
    case Case::othersChannelUnavailable:
      return "This meeting was recorded before its microphone and remote audio were kept apart, so its "
             "speakers "
             "can’t be re-split.";
    case Case::enrolledVoicesUnreadable:
      return "Your enrolled voices couldn’t be read, so no one was matched. The transcript is unchanged.";
  }
  return {};
}

std::string SpeakerCorrectionFailure::diagnosticDescription() const {
  if (case_ == Case::busy || payload_.empty()) return message();
  return message() + " (" + payload_ + ")";
}

std::string SpeakerMutation::description() const {
  return std::visit(
      Overloaded{
          [](const Committed& c) { return "committed, " + std::to_string(c.changed) + " changed"; },
          [](const NoChange& n) { return "no change: " + n.sentence; },
          [](const SpeakerCorrectionFailure& f) { return "failed: " + f.diagnosticDescription(); },
      },
      value_);
}

std::string VoiceEnrolment::description() const {
  switch (kind_) {
    case Kind::skipped:
      return "voice skipped: " + sentence_;
    case Kind::failed:
      return "voice failed: " + sentence_;
    case Kind::learned:
      return "voice learned";
  }
  return {};
}

std::optional<std::string> DiarizationOutcome::keptLinesSentence() const {
  const Committed* committed = committedValue();
  if (!committed || committed->keptLines < 1) return std::nullopt;
  if (committed->keptLines == 1) return "1 line of your notes was kept as it was.";
  return std::to_string(committed->keptLines) + " lines of your notes were kept as they were.";
}

std::string DiarizationOutcome::description() const {
  return std::visit(
      Overloaded{
          [](const Committed& c) {
            std::string text = "committed, " + std::to_string(c.speakers) + " speakers";
            if (c.requested) text += ", " + std::to_string(*c.requested) + " requested";
            if (c.keptLines > 0) text += ", " + std::to_string(c.keptLines) + " lines kept";
            return text;
          },
          [](const NoChange& n) { return "no change: " + n.sentence; },
          [](const SpeakerCorrectionFailure& f) { return "failed: " + f.diagnosticDescription(); },
      },
      value_);
}

namespace busy_outcome {

DiarizationOutcome diarization(const SpeakerCorrectionFailure& failure) {
  return DiarizationOutcome::failed(failure);
}

SpeakerMutation mutation(const SpeakerCorrectionFailure& failure) {
  return SpeakerMutation::failed(failure);
}

VoiceIdentification identification(const SpeakerCorrectionFailure& failure) {
  return VoiceIdentification{SpeakerMutation::failed(failure), {}};
}

SpeakerRenameResult rename(const SpeakerCorrectionFailure& failure) {
  return SpeakerRenameResult{SpeakerMutation::failed(failure), false,
                             VoiceEnrolment::skipped(kRenameNotLearned)};
}

}  // namespace busy_outcome

}  // namespace tessary
