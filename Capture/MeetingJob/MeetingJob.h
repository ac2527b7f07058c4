// The persisted processing state of one meeting: its stage, the stages that
// succeeded or failed on the way and why, and what the user may do about a
// failure. A plain value with its own transitions; the job store writes it
// after every change so an interrupted meeting can be found at the next launch.
//
// Terminal stages (completed, cancelled, failed) ignore `enter`, `fail` and
// `recordFailure`; only `restart` moves a terminal job on. "Now" is the
// current clock's wall time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Capture/MeetingJob/MeetingJobStage.h"
#include "Core/Base/Date.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::capture {

class MeetingJob {
 public:
  using Stage = MeetingJobStage;
  using FailedStage = MeetingJobFailedStage;
  using Recovery = MeetingJobRecovery;

  // `updatedAt` starts equal to `startedAt`; nothing succeeded or failed yet.
  MeetingJob(std::string documentID, std::string title, Stage stage, Date startedAt,
             std::optional<std::string> audioSessionID = std::nullopt);

  // Raw value of the meeting document's id; empty until the document exists.
  const std::string& documentID() const noexcept { return documentID_; }

  // Moves a non-terminal job to `stage`, whatever it is.
  void enter(Stage stage);
  // Moves the job to `stage` even when it is terminal; outcomes are kept.
  void restart(Stage stage);
  // Notes the stage as succeeded (also on a terminal job) and drops its failure.
  void markSucceeded(FailedStage stage);
  // Notes a failure that does not end the job, replacing an earlier reason.
  void recordFailure(FailedStage stage, std::string reason);
  // Ends a non-terminal job as failed.
  void fail(FailedStage stage, std::string reason, Recovery recovery);
  // Notes the audio chunk writes the recording lost: `droppedAudioWrites`
  // takes the count and, when it is above 0, `capture` is recorded as failed
  // with `lostAudioReason`, so the meeting shows that part of it is missing.
  // A terminal job is left unchanged.
  void recordAudioLoss(std::int64_t droppedWrites);
  // "1 chunk of audio could not be written.", "3 chunks of audio could not be written."
  static std::string lostAudioReason(std::int64_t droppedWrites);

  // The reason of the failure in this very stage, else the recorded one.
  std::optional<std::string> failureReason(FailedStage stage) const;
  // Recorded failures that name a stage, plus the stage the job failed in.
  std::set<FailedStage> failedStageSet() const;
  bool isTerminal() const { return stage.isTerminal(); }
  bool isWorking() const { return !isTerminal(); }
  bool isRecording() const { return stage.is<Stage::Recording>(); }
  bool canCancel() const { return !isTerminal() && !stage.is<Stage::Cancelling>(); }
  // The recovery of a failed job.
  std::optional<Recovery> recovery() const;
  // Transcription's share done, capped at 1, while transcribing with a total.
  std::optional<double> progress() const;
  bool transcriptUsable() const;
  std::string statusLine() const { return stage.statusLine(); }

  bool operator==(const MeetingJob&) const = default;

  json::Json toJson() const;
  static MeetingJob fromJson(const json::Decoder& decoder);

 private:
  std::string documentID_;

 public:
  std::string title;
  Stage stage;
  Date startedAt;
  // When the job last changed through one of its operations.
  Date updatedAt;
  // The meeting's audio spool session, once capture opened one.
  std::optional<std::string> audioSessionID;
  std::set<FailedStage> succeeded;
  // Audio chunk writes lost while recording.
  std::int64_t droppedAudioWrites = 0;
  // Reasons of failures that did not end the job, keyed by the stage's raw
  // value (keys read from storage are kept even when they name no stage).
  std::optional<std::map<std::string, std::string>> stageFailures;
  // Transcript lines that could not be written during live transcription.
  std::int64_t droppedSegmentWrites = 0;
};

}  // namespace tessary::capture
