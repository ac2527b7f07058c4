// The delegate's meeting ports over the live meeting's own types: the meeting
// pipeline with its PulseAudio capture session, the durable meeting audio
// holder, and the rebuild and retry of a saved meeting.
#pragma once

#include <memory>

#include "App/LiveMeeting/Audio/LiveAudioCapture.h"
#include "App/LiveMeeting/Audio/MeetingLiveAudio.h"
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"
#include "App/MeetingLifecycle/MeetingServices.h"
#include "Pipelines/Recording/MeetingPipeline.h"

namespace tessary::lifecycle {

// The meeting pair: the pipeline and the capture that feeds it.
class PipelineMeetingRecording final : public MeetingRecording {
 public:
  PipelineMeetingRecording(std::shared_ptr<MeetingPipeline> pipeline, std::shared_ptr<live::LiveAudioCapture> capture)
      : pipeline_(std::move(pipeline)), capture_(std::move(capture)) {}

  std::string start(const VocabularySnapshot& vocabulary) override;
  void stopCapture() noexcept override;
  int stop() noexcept override { return pipeline_->stop(); }
  std::optional<std::string> transcriptionFailure() const override { return pipeline_->transcriptionFailure(); }
  void cancel() noexcept override { pipeline_->cancel(); }

 private:
  std::shared_ptr<MeetingPipeline> pipeline_;
  std::shared_ptr<live::LiveAudioCapture> capture_;
};

// The process's durable meeting recording.
class LiveMeetingAudio final : public MeetingAudio {
 public:
  explicit LiveMeetingAudio(live::MeetingLiveAudio& holder = live::MeetingLiveAudio::shared()) : holder_(holder) {}

  std::optional<std::string> sessionID() override { return holder_.sessionID(); }
  FinalizedMeetingAudio finalize(const std::string& documentID) override;
  std::int64_t failedWrites() override { return holder_.failedWrites(); }
  void forget() override { holder_.forget(); }
  std::optional<std::int64_t> recordedSamples(std::string_view channel) override;

 private:
  live::MeetingLiveAudio& holder_;
};

// Rebuild and stage retry; a retry's failure is its `blocked` sentence.
class LiveMeetingRecovery final : public MeetingRecoveryService {
 public:
  explicit LiveMeetingRecovery(live::MeetingRecovery::Services services) : services_(std::move(services)) {}

  std::optional<std::string> retry(StageRetry stage, const std::string& documentID) override;
  RebuildResult rebuild(const std::string& documentID, bool replacing) override;

 private:
  live::MeetingRecovery::Services services_;
};

}  // namespace tessary::lifecycle
