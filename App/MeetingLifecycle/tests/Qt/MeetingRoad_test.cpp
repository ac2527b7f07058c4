// The meeting road of the delegate: start, stop, processing and its final
// state, one failing stage at a time, start failures and refusals.
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

using MeetingJob = capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;

class MeetingRoad : public DelegateFixture {};

TEST_F(MeetingRoad, StartRecordsStopsAndCompletes) {
  recording->startGate.close();
  auto& d = make();
  int stateChanges = 0;
  QObject::connect(&d, &AppDelegate::meetingStateChanged, [&] { ++stateChanges; });

  EXPECT_EQ(d.startMeeting(std::string(" \n Standup \t")), std::nullopt);
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::starting);
  EXPECT_TRUE(d.isMeetingActive());
  EXPECT_TRUE(d.isMeetingBusy());
  EXPECT_FALSE(panel.meetingLive());
  EXPECT_EQ(panel.meetingTitle(), "Standup");
  EXPECT_EQ(panel.externalBusyReason(), QString("A meeting is starting — give it a moment."));
  EXPECT_EQ(panelShows, 1);
  ASSERT_TRUE(d.meetingJob());
  EXPECT_EQ(d.meetingJob()->title, "Standup");
  EXPECT_TRUE(d.meetingJob()->documentID().empty());
  EXPECT_FALSE(std::filesystem::exists(capture::MeetingJobStore::root(folder.path()) / ".json"));
  recording->startGate.open();

  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_TRUE(panel.meetingLive());
  EXPECT_EQ(d.meetingDocID(), "doc_meeting");
  EXPECT_TRUE(std::filesystem::exists(jobFile("doc_meeting"))) << "first saved when bound";
  EXPECT_TRUE(d.meetingJob()->stage.is<MeetingJob::Stage::Recording>());
  EXPECT_EQ(d.meetingJob()->audioSessionID, "session-1");
  EXPECT_TRUE(log.has("title doc_meeting Standup"));

  clock->advance(std::chrono::seconds(61));
  ASSERT_TRUE(spinUntil([&] { return panel.elapsed() == "1:01"; }));

  audio->finalizeGate.close();
  d.stopMeeting();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::stopping);
  EXPECT_FALSE(d.isMeetingActive());
  EXPECT_EQ(panelHides, 1);
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));

  EXPECT_FALSE(d.meetingJob()) << "a completed job is removed";
  EXPECT_FALSE(std::filesystem::exists(jobFile("doc_meeting")));
  EXPECT_EQ(d.meetingsRevision(), 1);
  EXPECT_EQ(services->savedDuration, 61.0);
  const std::vector<std::string> order{"start",   "title doc_meeting Standup",
                                       "stopCapture", "stop",
                                       "duration", "finalize doc_meeting",
                                       "split",   "match",
                                       "forget",  "summarize",
                                       "summaryReady", "extract",
                                       "autoTitle", "index"};
  EXPECT_EQ(log.calls(), order);
  EXPECT_EQ(meetingsMade, 1);
  EXPECT_GT(stateChanges, 3);
}

TEST_F(MeetingRoad, EachFailingStageDecidesTheFinalState) {
  struct Row {
    const char* name;
    std::function<void(FakeRecording&, FakeAudio&, FakeServices&)> arrange;
    FailedStage stage;
    std::string reason;
    MeetingJob::Recovery recovery;
  };
  const Row rows[] = {
      {"summary", [](auto&, auto&, FakeServices& s) { s.summaryFailure = "engine gone"; }, FailedStage::summarizing,
       "The transcript is saved; the summary failed — engine gone", MeetingJob::Recovery::retrySummary},
      {"extraction", [](auto&, auto&, FakeServices& s) { s.extractFailure = "no graph"; },
       FailedStage::extractingMemory, "The transcript and summary are saved; memory extraction failed — no graph",
       MeetingJob::Recovery::retryMemory},
      {"undecodable", [](auto&, auto&, FakeServices& s) { s.undecodable = true; }, FailedStage::diarizing,
       "The transcript and summary are saved; speaker analysis failed — the remote-audio channel could not be "
       "decoded — no such file",
       MeetingJob::Recovery::retrySpeakers},
      {"index", [](auto&, auto&, FakeServices& s) { s.indexed = false; }, FailedStage::indexing,
       "The meeting is saved but not fully searchable.", MeetingJob::Recovery::retryIndexing},
      {"lost audio", [](auto&, FakeAudio& a, auto&) { a.lostWrites = 1; }, FailedStage::capture,
       "1 chunk of audio could not be written.", MeetingJob::Recovery::reprocessRecording},
      {"lost turns", [](FakeRecording& r, auto&, auto&) { r.droppedTurns = 2; }, FailedStage::transcribing,
       "2 parts of the recording couldn’t be written.", MeetingJob::Recovery::reprocessRecording},
      {"transcription", [](FakeRecording& r, auto&, auto&) { r.failure = "decoder crashed"; },
       FailedStage::transcribing, "Transcription stopped early — decoder crashed",
       MeetingJob::Recovery::reprocessRecording},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    recording = std::make_shared<FakeRecording>(log);
    audio = std::make_shared<FakeAudio>(log);
    services = std::make_shared<FakeServices>(log);
    env.audio = audio;
    env.services = services;
    row.arrange(*recording, *audio, *services);
    auto& d = make();
    ASSERT_EQ(d.startMeeting(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
    d.stopMeeting();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    ASSERT_TRUE(d.meetingJob());
    const auto* failed = std::get_if<MeetingJob::Stage::Failed>(&d.meetingJob()->stage.value());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->stage, row.stage);
    EXPECT_EQ(failed->reason, row.reason);
    EXPECT_EQ(failed->recovery, row.recovery);
    EXPECT_TRUE(std::filesystem::exists(jobFile("doc_meeting"))) << "kept for retry";
    delegate.reset();
    std::filesystem::remove(jobFile("doc_meeting"));
  }
}

TEST_F(MeetingRoad, FailedSummaryStillExportsExtractsAndIndexes) {
  services->summaryFailure = "engine gone";
  services->preparation = LoadedPreparation{"Agenda: budget", {"Ana"}};
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  for (const char* call : {"summaryReady", "extract", "autoTitle", "index"}) EXPECT_TRUE(log.has(call)) << call;
  EXPECT_EQ(services->summarizedWith, "Agenda: budget");
  EXPECT_FALSE(d.meetingJob()->succeeded.contains(FailedStage::summarizing));
  EXPECT_TRUE(d.meetingJob()->succeeded.contains(FailedStage::extractingMemory));
}

TEST_F(MeetingRoad, NothingCapturedFailsAtCaptureAndSkipsTheRest) {
  services->hasLines = false;
  audio->finalized = FinalizedMeetingAudio{{}, false, std::nullopt};
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  const auto* failed = std::get_if<MeetingJob::Stage::Failed>(&d.meetingJob()->stage.value());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->stage, FailedStage::capture);
  EXPECT_FALSE(log.has("split"));
  EXPECT_FALSE(log.has("summarize"));
  EXPECT_TRUE(log.has("forget"));
}

TEST_F(MeetingRoad, StartFailureIsShownBeforeTheDelegateIsIdle) {
  recording->startError = std::make_exception_ptr(MeetingPipeline::StartFailure::capture("no monitor source"));
  std::optional<MeetingPhase> phaseWhileShown;
  presenter->onPresent = [&] { phaseWhileShown = delegate->meetingPhase(); };
  auto& d = make();
  ASSERT_EQ(d.startMeeting(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  ASSERT_EQ(presenter->messages.size(), 1u);
  EXPECT_EQ(presenter->messages[0], "Meeting capture needs microphone and system-audio access.\n\nno monitor source");
  EXPECT_EQ(phaseWhileShown, MeetingPhase::starting);
  const auto* failed = std::get_if<MeetingJob::Stage::Failed>(&d.meetingJob()->stage.value());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->stage, FailedStage::starting);
  EXPECT_EQ(failed->reason, "Couldn’t open the microphone or system audio.");
  EXPECT_FALSE(std::filesystem::exists(capture::MeetingJobStore::root(folder.path())) &&
               !std::filesystem::is_empty(capture::MeetingJobStore::root(folder.path())))
      << "a job without a document is never written";
  EXPECT_EQ(panelHides, 1);
}

TEST_F(MeetingRoad, StopDuringStartWaitsForTheDocument) {
  recording->startGate.close();
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return recording->startGate.waiting(); }));
  d.stopMeeting();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::stopping);
  QCoreApplication::processEvents();
  EXPECT_FALSE(log.has("stopCapture")) << "the processing waits for the start";
  recording->startGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  EXPECT_FALSE(d.meetingJob()) << "completed";
  EXPECT_TRUE(log.has("finalize doc_meeting"));
}

TEST_F(MeetingRoad, RefusalsLeaveEverythingAsItWas) {
  auto& d = make();
  modelsReady = false;
  EXPECT_EQ(d.startMeeting(),
            "Tessary needs all of its on-device AI models before it can do this. Download them first.");
  ASSERT_TRUE(routes.pending());
  EXPECT_EQ(routes.pending()->destination,
            RouteDestination(ModelsRequiredRoute{app::ModelGatedAction::meeting}));
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::idle);
  EXPECT_FALSE(d.meetingJob());

  modelsReady = true;
  const auto token = owner.acquire(AudioOwner::Holder::exporting);
  ASSERT_TRUE(token);
  EXPECT_EQ(d.startMeeting(), "Tessary is exporting all your data — finish or cancel that first.");
  EXPECT_EQ(panel.note(), "Tessary is exporting all your data — finish or cancel that first.");
  EXPECT_EQ(panel.phase(), DictatePhase::unavailable);
  EXPECT_FALSE(d.meetingJob());
  owner.release(*token);

  modelsReady = false;  // confirmed once: not read again
  recording->startGate.close();
  ASSERT_EQ(d.startMeeting(), std::nullopt);
  EXPECT_EQ(d.startMeeting(), "A meeting is already starting.");
  recording->startGate.open();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_EQ(d.startMeeting(), "A meeting is already being recorded.");
  audio->finalizeGate.close();
  d.stopMeeting();
  EXPECT_EQ(d.startMeeting(), "The last meeting is still being processed. Try again in a moment.");
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

TEST_F(MeetingRoad, UnreadableVocabularyNotesAndRecords) {
  services->vocabularyReadable = false;
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_EQ(panel.note(), "Your vocabulary couldn’t be read — recording without your custom terms.");
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

TEST_F(MeetingRoad, LateAudioSessionIsLinkedWithinTheBound) {
  audio->sessionReadsBeforeID = 4;  // the start's own read and three of the link's
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_FALSE(d.meetingJob()->audioSessionID);
  auto reads = [&] {
    std::lock_guard lock(audio->mutex);
    return audio->sessionReads;
  };
  while (reads() < 5) {
    const int before = reads();
    // The elapsed timer and the link both sleep on the clock.
    ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() >= 2; }));
    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(spinUntil([&] { return reads() > before; }));
  }
  ASSERT_TRUE(spinUntil([&] { return d.meetingJob()->audioSessionID.has_value(); }));
  EXPECT_EQ(d.meetingJob()->audioSessionID, "session-1");
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

}  // namespace
}  // namespace tessary::lifecycle::test
