#include "App/MeetingLifecycle/Wiring/LiveMeetingAdapters.h"

#include "Core/Json/RawValue.h"

namespace tessary::lifecycle {


std::string PipelineMeetingRecording::start(const VocabularySnapshot& vocabulary) {
  return pipeline_->start(vocabulary).rawValue();
}

void PipelineMeetingRecording::stopCapture() noexcept {
  if (capture_ && capture_->session()) capture_->session()->stop();
}

FinalizedMeetingAudio LiveMeetingAudio::finalize(const std::string& documentID) {
  const live::MeetingLiveAudio::FinalizeResult result = holder_.finalize(documentID);
  FinalizedMeetingAudio finalized;
  for (const auto& [channel, path] : result.produced) finalized.producedChannels.emplace_back(rawValue(channel));
  finalized.complete = result.complete;
  finalized.problem = result.problem;
  return finalized;
}

std::optional<std::int64_t> LiveMeetingAudio::recordedSamples(std::string_view name) {
  const auto channel = fromRawValue<ChunkSource>(name);
  if (!channel || !holder_.spoolURL(*channel)) return std::nullopt;
  return holder_.recordedSamples(*channel);
}

std::optional<std::string> LiveMeetingRecovery::retry(StageRetry stage, const std::string& documentID) {
  live::MeetingRecovery::Stage liveStage = live::MeetingRecovery::Stage::summary;
  switch (stage) {
    case StageRetry::summary:
      liveStage = live::MeetingRecovery::Stage::summary;
      break;
    case StageRetry::speakers:
      liveStage = live::MeetingRecovery::Stage::speakers;
      break;
    case StageRetry::memory:
      liveStage = live::MeetingRecovery::Stage::memory;
      break;
    case StageRetry::indexing:
      liveStage = live::MeetingRecovery::Stage::indexing;
      break;
  }
  return live::MeetingRecovery::retry(services_, liveStage, documentID).blocked;
}

RebuildResult LiveMeetingRecovery::rebuild(const std::string& documentID, bool replacing) {
  const auto result = live::MeetingRecovery::rebuild(services_, documentID, replacing);
  return {result.segments, result.summarized, result.extracted, result.blocked};
}

}  // namespace tessary::lifecycle
