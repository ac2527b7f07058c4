#include "Capture/MeetingJob/MeetingJob.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Core/Json/Encoder.h"
#include "Core/Runtime/Clock.h"

namespace tessary::capture {

namespace {

Date now() {
  return Clock::current()->wallNow();
}

}  // namespace

MeetingJob::MeetingJob(std::string documentID, std::string title, Stage stage, Date startedAt,
                       std::optional<std::string> audioSessionID)
    : documentID_(std::move(documentID)),
      title(std::move(title)),
      stage(std::move(stage)),
      startedAt(startedAt),
      updatedAt(startedAt),
      audioSessionID(std::move(audioSessionID)) {}

void MeetingJob::enter(Stage next) {
  if (isTerminal()) return;
  stage = std::move(next);
  updatedAt = now();
}

void MeetingJob::restart(Stage next) {
  stage = std::move(next);
  updatedAt = now();
}

void MeetingJob::markSucceeded(FailedStage done) {
  succeeded.insert(done);
  if (stageFailures) stageFailures->erase(std::string(rawValue(done)));
  updatedAt = now();
}

void MeetingJob::recordFailure(FailedStage failedStage, std::string reason) {
  if (isTerminal()) return;
  succeeded.erase(failedStage);
  if (!stageFailures) stageFailures.emplace();
  (*stageFailures)[std::string(rawValue(failedStage))] = std::move(reason);
  updatedAt = now();
}

void MeetingJob::fail(FailedStage failedStage, std::string reason, Recovery recoveryAction) {
  if (isTerminal()) return;
  stage = Stage::failed(failedStage, std::move(reason), recoveryAction);
  updatedAt = now();
}

void MeetingJob::recordAudioLoss(std::int64_t droppedWrites) {
  if (isTerminal()) return;
  droppedAudioWrites = droppedWrites;
  updatedAt = now();
  if (droppedWrites >= 1) recordFailure(FailedStage::capture, lostAudioReason(droppedWrites));
}

std::string MeetingJob::lostAudioReason(std::int64_t droppedWrites) {
  return std::to_string(droppedWrites) + (droppedWrites == 1 ? " chunk" : " chunks") +
         " of audio could not be written.";
}

std::optional<std::string> MeetingJob::failureReason(FailedStage which) const {
  if (const auto* failed = stage.as<Stage::Failed>(); failed && failed->stage == which) return failed->reason;
  if (stageFailures) {
    if (const auto entry = stageFailures->find(std::string(rawValue(which))); entry != stageFailures->end()) {
      return entry->second;
    }
  }
  return std::nullopt;
}

std::set<MeetingJob::FailedStage> MeetingJob::failedStageSet() const {
  std::set<FailedStage> stages;
  if (stageFailures) {
    for (const auto& [key, reason] : *stageFailures) {
      if (const auto known = fromRawValue<FailedStage>(key)) stages.insert(*known);
    }
  }
  if (const auto* failed = stage.as<Stage::Failed>()) stages.insert(failed->stage);
  return stages;
}

std::optional<MeetingJob::Recovery> MeetingJob::recovery() const {
  if (const auto* failed = stage.as<Stage::Failed>()) return failed->recovery;
  return std::nullopt;
}

std::optional<double> MeetingJob::progress() const {
  const auto* transcribing = stage.as<Stage::Transcribing>();
  if (!transcribing || transcribing->total < 1) return std::nullopt;
  return std::min(static_cast<double>(transcribing->completed) / static_cast<double>(transcribing->total),
                  1.0);
}

bool MeetingJob::transcriptUsable() const {
  return succeeded.contains(FailedStage::transcribing) || stage.is<Stage::Completed>();
}

json::Json MeetingJob::toJson() const {
  std::optional<json::Json> failures;
  if (stageFailures) {
    failures = json::Json::object();
    for (const auto& [key, reason] : *stageFailures) (*failures)[key] = reason;
  }
  return json::ObjectEncoder()
      .put("documentID", documentID_)
      .put("title", title)
      .put("stage", stage)
      .put("startedAt", startedAt)
      .put("updatedAt", updatedAt)
      .putIfPresent("audioSessionID", audioSessionID)
      .put("succeeded", succeeded)
      .put("droppedAudioWrites", droppedAudioWrites)
      .putIfPresent("stageFailures", failures)
      .put("droppedSegmentWrites", droppedSegmentWrites)
      .finish();
}

MeetingJob MeetingJob::fromJson(const json::Decoder& d) {
  MeetingJob job(d.get<std::string>("documentID"), d.get<std::string>("title"), d.get<Stage>("stage"),
                 d.get<Date>("startedAt"), d.getOptional<std::string>("audioSessionID"));
  job.updatedAt = d.get<Date>("updatedAt");
  const auto succeeded = d.get<std::vector<FailedStage>>("succeeded");
  job.succeeded = std::set<FailedStage>(succeeded.begin(), succeeded.end());
  job.droppedAudioWrites = d.get<std::int64_t>("droppedAudioWrites");
  if (const auto failures = d.optional("stageFailures")) {
    failures->requireObject();
    job.stageFailures.emplace();
    for (const auto& [key, value] : failures->value().items()) {
      (*job.stageFailures)[key] = failures->get<std::string>(key);
    }
  }
  job.droppedSegmentWrites = d.get<std::int64_t>("droppedSegmentWrites");
  return job;
}

}  // namespace tessary::capture
