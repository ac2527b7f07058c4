// The dictation's hold on the microphone: stop, release, the dictation key,
// the busy notice and the watchdogs on a manual clock.
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

class DictationCapture : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    env.dictation.startDictation = [this] {
      ++starts;
      session = delegate->claimCapture();
    };
    env.dictation.stopCaptureSession = [this] { ++sessionStops; };
    env.dictation.cancelDictationTask = [this] { ++taskCancels; };
    env.dictation.keyName = "F8";
  }
  // Opens the microphone of a started dictation and lets the panel listen.
  void open(AppDelegate& d) {
    d.dictationKeyPressed();
    ASSERT_FALSE(d.captureOwnership().isFree());
    panel.setPhase(DictatePhase::listening);
    d.noteMicStreamOpened();
  }
  // Moves the clock one second at a time once `sleepers` tasks sleep on it.
  void advanceSeconds(int seconds, std::size_t sleepers) {
    for (int i = 0; i < seconds; ++i) {
      ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() >= sleepers; })) << "second " << i;
      clock->advance(std::chrono::seconds(1));
      spinFor(2);
    }
  }
  int starts = 0, sessionStops = 0, taskCancels = 0;
  std::string session;
};

TEST_F(DictationCapture, StopDrainsAnOpenCaptureAndCancelsAStartingOne) {
  auto& d = make();
  d.dictationKeyPressed();
  EXPECT_EQ(starts, 1);
  d.stopDictation();  // the microphone has not opened
  EXPECT_EQ(taskCancels, 1);
  EXPECT_EQ(d.captureOwnership(), CaptureOwnership::capturing(session));
  d.releaseCapture(session);
  EXPECT_TRUE(d.captureOwnership().isFree());

  open(d);
  d.dictationKeyPressed();  // stop
  EXPECT_EQ(d.captureOwnership(), CaptureOwnership::draining(session));
  EXPECT_EQ(panel.phase(), DictatePhase::finishing);
  EXPECT_FALSE(panel.handsFree());
  const int stopsBefore = sessionStops;
  d.stopDictation();  // a second stop while draining changes nothing but asks the session again
  EXPECT_EQ(d.captureOwnership(), CaptureOwnership::draining(session));
  EXPECT_EQ(sessionStops, stopsBefore + 1);
}

TEST_F(DictationCapture, QueuedStartRunsWhenTheDrainingDictationReleases) {
  auto& d = make();
  open(d);
  d.stopDictation();
  const std::string first = session;
  d.dictationKeyPressed();
  EXPECT_TRUE(d.pendingStart());
  EXPECT_EQ(panel.note(), "Finishing previous dictation… Starting when ready.");
  d.releaseCapture("an older session");
  EXPECT_EQ(d.captureOwnership(), CaptureOwnership::draining(first)) << "a stale release frees nothing";
  d.releaseCapture(first);
  EXPECT_EQ(starts, 2);
  EXPECT_NE(session, first);
  EXPECT_FALSE(d.pendingStart());

  d.stopDictation();
  d.noteMicStreamOpened();
  d.stopDictation();
  d.dictationKeyPressed();
  d.dictationKeyPressed();  // pressed twice: the queued start is called off
  EXPECT_FALSE(d.pendingStart());
  EXPECT_EQ(panel.note(), "Cancelled — finishing the previous dictation.");
}

TEST_F(DictationCapture, BusyNoticesNameWhatHoldsTheMicrophone) {
  auto& d = make();
  const auto mine = owner.acquire(AudioOwner::Holder::inAppMic);
  EXPECT_TRUE(d.isCaptureBusy());
  EXPECT_FALSE(d.captureBusyReason());
  EXPECT_FALSE(d.refuseIfCaptureBusy(RedesignPanel::Mode::command)) << "no sentence for the app's own field";
  d.dictationKeyPressed();
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(panel.note(), "Another recording is using the microphone.");
  EXPECT_EQ(panel.phase(), DictatePhase::unavailable);
  EXPECT_FALSE(d.externalCaptureProbe()()) << "the owner's probe does not consult the owner";
  owner.release(*mine);

  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.dictationKeyPressed();
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(panel.note(), "A meeting is recording — stop it first.");
  EXPECT_EQ(panel.mode(), RedesignPanel::Mode::ambient) << "a live meeting keeps its panel";
  EXPECT_TRUE(d.externalCaptureProbe()());
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

TEST_F(DictationCapture, CaptureWatchdogEndsADeadMicrophone) {
  struct Row {
    int chunks;
    float rms;
    std::optional<DictatePhase> ended;  // none: keeps listening
  };
  const Row rows[] = {{0, 0, DictatePhase::micError}, {30, 0.004f, DictatePhase::noSpeech}, {30, 0.006f, std::nullopt}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rms);
    auto& d = make();
    open(d);
    for (int i = 0; i < row.chunks; ++i) d.noteMicChunk(row.rms);
    advanceSeconds(6, 3);
    spinFor(20);
    if (row.ended) {
      // The watchdog's wake-up comes back through the pool: wait for it rather than a fixed time.
      EXPECT_TRUE(spinUntil([&] { return d.captureOwnership() == CaptureOwnership::draining(session); }));
      EXPECT_EQ(panel.phase(), *row.ended);
    } else {
      EXPECT_EQ(d.captureOwnership(), CaptureOwnership::capturing(session));
      EXPECT_EQ(panel.elapsed(), "0:06");
    }
    delegate.reset();
  }
}

TEST_F(DictationCapture, ActivityWatchdogCountsDownThenStops) {
  auto& d = make();
  open(d);
  d.noteMicChunk(0.2f);
  d.noteRecognisedPiece();  // the capture watchdog stands down
  panel.setCaption("hello");
  advanceSeconds(80, 2);
  ASSERT_TRUE(spinUntil([&] { return panel.note() == "Still listening — auto-stops in 10s"; })) << panel.note().toStdString();
  d.noteRecognisedPiece();
  advanceSeconds(1, 2);
  ASSERT_TRUE(spinUntil([&] { return panel.note() == "Tap F8 again or Stop to finish"; }));
  advanceSeconds(89, 2);
  ASSERT_TRUE(spinUntil([&] { return d.captureOwnership().kind == CaptureOwnership::Kind::draining; }));
  // Its stream never ends: after 3 s the microphone is released by force.
  advanceSeconds(3, 1);
  ASSERT_TRUE(spinUntil([&] { return d.captureOwnership().isFree(); }));
  EXPECT_GE(panelHides, 1);
}

TEST_F(DictationCapture, AnAbandonedDictationThatDrainsKeepsItsEnd) {
  auto& d = make();
  open(d);
  d.noteMicChunk(0.2f);
  d.noteRecognisedPiece();
  panel.setCaption("hello");
  advanceSeconds(90, 2);
  ASSERT_TRUE(spinUntil([&] { return d.captureOwnership().kind == CaptureOwnership::Kind::draining; }));
  d.noteMicStreamEnded();  // the last words are being transcribed and saved
  advanceSeconds(3, 1);
  spinFor(50);
  EXPECT_EQ(d.captureOwnership(), CaptureOwnership::draining(session)) << "not released by force";
  EXPECT_EQ(taskCancels, 0);
  d.releaseCapture(session);  // the finish frees it
  EXPECT_TRUE(d.captureOwnership().isFree());
}

}  // namespace
}  // namespace tessary::lifecycle::test
