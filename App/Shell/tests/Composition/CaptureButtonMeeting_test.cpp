// The title bar's capture actions drive the window's application delegate:
// a meeting started and stopped through them on the test PulseAudio daemon
// leaves its document in the throwaway library and an ended job.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "App/AppModel/Qt/AppModel.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/Shell/Composition/WindowComposition.h"
#include "App/Shell/Qt/AppModelView.h"
#include "App/Shell/Qt/CaptureButtonModel.h"
#include "App/Shell/tests/Composition/ThrowawayLibrary.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::window {
namespace {
namespace fs = std::filesystem;
using lifecycle::MeetingPhase;

bool processEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class CaptureButtonMeeting : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureApplication();
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "run under scripts/test-services.sh (no PulseAudio daemon)";
    library_ = std::make_unique<testing::ThrowawayLibrary>("capture-button");
    ASSERT_TRUE(library_->ready());
    composeWindow({"tessary"});
  }
  void TearDown() override { library_.reset(); }
  std::unique_ptr<testing::ThrowawayLibrary> library_;
};

TEST_F(CaptureButtonMeeting, WithoutTheModelsTheStartIsRefusedAndNoJobIsMade) {
  AppDelegate* delegate = appDelegate();
  ASSERT_TRUE(delegate);
  auto handles = docops::appHandles();
  handles.requiredModelsReady = [] { return false; };
  docops::installAppHandles(handles);

  shell::installedCaptureActions().startMeeting();
  EXPECT_EQ(delegate->meetingPhase(), MeetingPhase::idle);
  EXPECT_FALSE(delegate->meetingJob());
  EXPECT_FALSE(shell::installedCaptureActions().meetingActive());

  // The tray's dictation entry reaches the delegate, which refuses without the models.
  ASSERT_TRUE(shell::installedCaptureActions().toggleDictation);
  shell::installedCaptureActions().toggleDictation();
  EXPECT_TRUE(processEventsUntil([&] { return delegate->captureOwnership().isFree(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(shell::installedCaptureActions().dictationActive());
}

TEST_F(CaptureButtonMeeting, StartThenStopLeavesTheSavedMeeting) {
  AppDelegate* delegate = appDelegate();
  ASSERT_TRUE(delegate);
  auto handles = docops::appHandles();
  handles.requiredModelsReady = [] { return true; };
  docops::installAppHandles(handles);
  shell::CaptureButtonModel button;
  button.setScreen(QStringLiteral("scribe"));
  const shell::CaptureActions& actions = shell::installedCaptureActions();

  actions.startMeeting();
  EXPECT_TRUE(actions.meetingActive());
  ASSERT_TRUE(processEventsUntil([&] { return delegate->meetingPhase() != MeetingPhase::starting; },
                                 std::chrono::seconds(30)));
  ASSERT_EQ(delegate->meetingPhase(), MeetingPhase::active)
      << (delegate->meetingJob() ? delegate->meetingJob()->statusLine() : "no job");
  EXPECT_TRUE(button.running()) << "the button follows the delegate";
  ASSERT_TRUE(delegate->meetingDocID());
  const std::string document = *delegate->meetingDocID();
  // Long enough for the daemon's default source to deliver audio.
  processEventsUntil([] { return false; }, std::chrono::seconds(3));

  actions.stopMeeting();
  ASSERT_TRUE(processEventsUntil(
      [&] {
        return delegate->meetingPhase() == MeetingPhase::idle && delegate->meetingJob() &&
               delegate->meetingJob()->isTerminal();
      },
      std::chrono::seconds(120)));
  EXPECT_FALSE(button.running());

  // The document the recording made is in the library, with its duration.
  const auto saved = docops::AppStores::markdown()->read(DocumentID(document));
  EXPECT_TRUE(saved.document.duration);
  const capture::MeetingJob& job = *delegate->meetingJob();
  EXPECT_EQ(job.documentID(), document);
  // No language model here: the job ends failed at the summary, the transcript kept.
  EXPECT_TRUE(job.stage.is<capture::MeetingJob::Stage::Failed>()) << job.statusLine();
  const auto reason = job.failureReason(capture::MeetingJob::FailedStage::summarizing);
  ASSERT_TRUE(reason) << job.statusLine();
  EXPECT_NE(reason->find("No on-device model"), std::string::npos) << *reason;
  // The speakers went through the library's speaker operations.
  const auto speakers = job.failureReason(capture::MeetingJob::FailedStage::diarizing);
  EXPECT_TRUE(!speakers || speakers->find("isn’t available") == std::string::npos) << *speakers;

  // The window's meeting list follows without a reload by hand.
  const app::AppModel& model = shell::windowAppModel();
  EXPECT_TRUE(processEventsUntil(
      [&] {
        return std::any_of(model.meetings().begin(), model.meetings().end(),
                           [&](const Vault::Meeting& row) { return row.docID == document; });
      },
      std::chrono::seconds(30)));
}

}  // namespace
}  // namespace tessary::window
