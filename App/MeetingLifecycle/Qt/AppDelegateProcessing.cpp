// The processing of a stopped meeting: drain the capture and transcription,
// store the duration, finalize the audio, split and match speakers,
// summarise, extract, title and index, then fold the outcomes into the job.
// A failing stage never stops the road. After a cancel only the capture is
// drained and the audio finalized: the job is the cancel's to settle.
#include "App/AppModel/Qt/PoolTask.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Log/Log.h"

namespace tessary {

using lifecycle::MeetingPhase;
using MeetingJob = capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;

namespace {
void logLine(const std::string& text) { log::line("AppDelegate", text); }
}  // namespace

QCoro::Task<> AppDelegate::runProcessing(std::shared_ptr<StartRun> start, std::optional<double> duration,
                                         std::shared_ptr<std::int64_t> droppedAudio, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto services = env_.services;
  auto audio = env_.audio;
  std::shared_ptr<lifecycle::MeetingRecording> pair = (meeting(), meeting_);
  // Job changes stop once the meeting is cancelled.
  auto changeJob = [this, stop](const std::function<void(MeetingJob&)>& change) {
    if (!stop.stop_requested()) jobs_.update(change);
  };
  auto forgetRecording = [this, audio]() -> QCoro::Task<> {
    auto forget = app::onPool([audio] { audio->forget(); });
    co_await std::move(forget);
  };

  // Stage 1: the document and the capture.
  std::optional<std::string> documentID;
  if (start && start->task) {
    co_await *start->task;
    if (!self) co_return;
    documentID = start->documentID;
  }
  if (!documentID) documentID = meetingDocID_;
  meetingDocID_.reset();
  auto stopCapture = app::onPool([pair] { pair->stopCapture(); });
  co_await std::move(stopCapture);
  if (!self) co_return;
  if (ambientActionTask_) {
    auto running = *ambientActionTask_;
    running.cancel();
    co_await *running.task;
    if (!self) co_return;
  }
  ambientActionTask_.reset();
  if (env_.panel) env_.panel->setRunningAction(std::nullopt);
  changeJob([](MeetingJob& job) { job.enter(MeetingJob::Stage::transcribing(0, 0)); });

  // Stage 2: the rest of the live transcript.
  auto drain = app::onPool([pair] {
    const int dropped = pair->stop();
    return std::make_pair(dropped, pair->transcriptionFailure());
  });
  const auto [droppedTurns, transcriptionFailure] = co_await std::move(drain);
  if (!self) co_return;
  changeJob([&](MeetingJob& job) {
    job.droppedSegmentWrites = droppedTurns;
    if (transcriptionFailure) {
      job.fail(FailedStage::transcribing, "Transcription stopped early — " + *transcriptionFailure,
               MeetingJob::Recovery::reprocessRecording);
    } else {
      job.markSucceeded(FailedStage::transcribing);
      job.enter(MeetingJob::Stage::finalizingAudio());
    }
  });
  if (!documentID) {
    changeJob([](MeetingJob& job) {
      job.fail(FailedStage::starting, "The meeting never started recording.", MeetingJob::Recovery::none);
    });
    if (stop.stop_requested()) jobs_.bumpMeetingsRevision();
    returnToIdle();
    co_return;
  }
  const std::string id = *documentID;

  // Stage 3: the duration.
  if (duration && !stop.stop_requested()) {
    const double seconds = *duration;
    auto store = app::onPool([services, id, seconds] {
      try {
        services->saveDuration(id, seconds);
        return std::optional<std::string>();
      } catch (const std::exception& error) {
        return std::optional<std::string>(error.what());
      }
    });
    const auto storeFailure = co_await std::move(store);
    if (!self) co_return;
    if (storeFailure) logLine("meeting " + id + " duration not saved: " + *storeFailure);
  }
  changeJob([](MeetingJob& job) { job.enter(MeetingJob::Stage::finalizingAudio()); });

  // Stage 4: the audio.
  auto finalize = app::onPool([audio, id] {
    lifecycle::FinalizedMeetingAudio result = audio->finalize(id);
    return std::make_pair(std::move(result), audio->failedWrites());
  });
  const auto [finalized, failedWrites] = co_await std::move(finalize);
  if (!self) co_return;
  *droppedAudio = failedWrites;
  if (finalized.producedChannels.empty()) logLine("meeting " + id + " produced no audio assets");
  if (!finalized.complete && !finalized.producedChannels.empty() && finalized.problem) {
    logLine("meeting " + id + " finalized partially: " + *finalized.problem);
    const std::string problem = *finalized.problem;
    changeJob([&](MeetingJob& job) { job.recordFailure(FailedStage::finalizingAudio, problem); });
  }
  if (failedWrites > 0) logLine("meeting " + id + " lost " + std::to_string(failedWrites) + " audio chunk write(s)");

  const auto finishCancelled = [this]() {
    jobs_.bumpMeetingsRevision();
    returnToIdle();
  };
  if (stop.stop_requested()) {
    co_await forgetRecording();
    if (self) finishCancelled();
    co_return;
  }

  // Stage 5: nothing captured.
  auto readLines = app::onPool([services, id] {
    try {
      return services->hasTranscriptLines(id);
    } catch (const std::exception&) {
      return false;
    }
  });
  const bool hasLines = co_await std::move(readLines);
  if (!self) co_return;
  if (!hasLines && finalized.producedChannels.empty()) {
    co_await forgetRecording();
    if (!self) co_return;
    changeJob([](MeetingJob& job) {
      job.fail(FailedStage::capture,
               "Nothing was recorded and nothing was transcribed — check microphone and system-audio access.",
               MeetingJob::Recovery::none);
    });
    logLine("meeting " + id + " captured nothing at all");
    if (stop.stop_requested()) jobs_.bumpMeetingsRevision();
    returnToIdle();
    co_return;
  }

  // Stage 6: speakers.
  changeJob([](MeetingJob& job) { job.enter(MeetingJob::Stage::diarizing()); });
  const VocabularySnapshot vocabulary = activeMeetingVocabulary_;
  auto split = app::onPool([services, id, vocabulary] {
    try {
      return services->splitSpeakers(id, vocabulary);
    } catch (const lifecycle::RemoteAudioUndecodable& error) {
      return std::optional<std::string>(std::string("the remote-audio channel could not be decoded — ") +
                                        error.what());
    }
  });
  const std::optional<std::string> diarizationFailure = co_await std::move(split);
  if (!self) co_return;
  auto match = app::onPool([services, id] { return services->matchVoices(id); });
  const std::optional<std::string> matchFailure = co_await std::move(match);
  if (!self) co_return;
  if (matchFailure) logLine("meeting " + id + " voice matching failed: " + *matchFailure);
  co_await forgetRecording();  // the holder forgets the finished recording
  if (!self) co_return;
  auto load = app::onPool([services, id] {
    try {
      return services->loadPreparation(id);
    } catch (const std::exception&) {
      return std::optional<lifecycle::LoadedPreparation>();
    }
  });
  const std::optional<lifecycle::LoadedPreparation> preparation = co_await std::move(load);
  if (!self) co_return;
  if (stop.stop_requested()) co_return finishCancelled();
  changeJob([&](MeetingJob& job) {
    if (!job.isTerminal()) {
      if (diarizationFailure) {
        job.recordFailure(FailedStage::diarizing, *diarizationFailure);
      } else {
        job.markSucceeded(FailedStage::diarizing);
      }
    }
    job.enter(MeetingJob::Stage::summarizing());
  });

  // Stage 7: summary and automatic export.
  const std::optional<std::string> preparationText = preparation ? preparation->text : std::nullopt;
  auto summarize = app::onPool([services, id, preparationText] {
    std::optional<std::string> failure;
    try {
      failure = services->summarize(id, preparationText);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) log::line("Tessary: meeting summary failed: " + *failure);
    services->summaryReady(id);
    return failure;
  });
  const std::optional<std::string> summaryFailure = co_await std::move(summarize);
  if (!self) co_return;
  if (stop.stop_requested()) co_return finishCancelled();
  changeJob([&](MeetingJob& job) {
    if (!job.isTerminal() && !summaryFailure) job.markSucceeded(FailedStage::summarizing);
    job.enter(MeetingJob::Stage::extractingMemory());
  });

  // Stage 8: memory.
  const std::vector<std::string> attendees = preparation ? preparation->attendees : std::vector<std::string>{};
  auto extract = app::onPool([services, id, attendees] {
    std::optional<std::string> failure;
    try {
      failure = services->extractMemory(id, attendees);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) log::line("Tessary: meeting memory extraction failed: " + *failure);
    return failure;
  });
  const std::optional<std::string> extractFailure = co_await std::move(extract);
  if (!self) co_return;
  if (stop.stop_requested()) co_return finishCancelled();
  changeJob([&](MeetingJob& job) {
    if (!job.isTerminal() && !extractFailure) job.markSucceeded(FailedStage::extractingMemory);
    job.enter(MeetingJob::Stage::indexing());
  });

  // Stage 9: title and index.
  auto titleAndIndex = app::onPool([services, id] {
    try {
      services->autoTitle(id);
    } catch (const std::exception& error) {
      log::line("AppDelegate", "meeting " + id + " not titled: " + error.what());
    }
    try {
      return services->index(id);
    } catch (const std::exception&) {
      return false;
    }
  });
  const bool indexed = co_await std::move(titleAndIndex);
  if (!self) co_return;
  if (droppedTurns > 0) {
    logLine("meeting " + id + " lost " + std::to_string(droppedTurns) + " turn(s) to failed writes");
  }
  jobs_.bumpMeetingsRevision();
  if (stop.stop_requested()) co_return returnToIdle();

  // Stage 10: the final state.
  lifecycle::StageOutcomes outcomes;
  outcomes.indexed = indexed;
  outcomes.summaryFailure = summaryFailure;
  outcomes.extractFailure = extractFailure;
  outcomes.diarizationFailure = diarizationFailure;
  outcomes.droppedAudioChunks = *droppedAudio;
  outcomes.droppedTurns = droppedTurns;
  jobs_.closeProcessing(outcomes, id);
  returnToIdle();
}

}  // namespace tessary
