#include "App/MeetingLifecycle/Recovery/LaunchRecovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/AudioOwner.h"
#include "App/MeetingLifecycle/tests/TempFolder.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Log/Log.h"

namespace tessary::lifecycle {
namespace {

namespace fs = std::filesystem;
using capture::MeetingAudioRecorder;
using capture::MeetingJob;
using capture::MeetingJobStore;
using capture::SpoolSession;
using Stage = MeetingJob::Stage;

Date at(int seconds) { return Date::fromSystemClock(std::chrono::system_clock::time_point(std::chrono::seconds(seconds))); }

class LaunchRecoveryTest : public ::testing::Test {
 protected:
  test::TempFolder support;
  MeetingJobBook book{support.path()};
  docops::VaultWriters writers;
  std::vector<std::string> lines;
  log::ScopedSink sink{[this](std::string_view line) { lines.emplace_back(line); }};

  fs::path spoolRoot() const { return support.path() / "meeting_sessions"; }

  // A spool left behind by a run that never finalized it.
  SpoolSession interruptedRecording(const std::string& id, const std::string& documentID, Date startedAt) {
    MeetingAudioRecorder recorder(spoolRoot(), documentID, 16000, startedAt, id, std::chrono::milliseconds(0));
    const std::vector<float> tone(1600, 0.25f);
    recorder.append(tone, ChunkSource::you);
    recorder.append(tone, ChunkSource::others);
    recorder.closeWithoutFinalizing();
    return recorder.session();
  }
  void storeJob(const std::string& id, Stage stage, Date startedAt) {
    MeetingJobStore::save(MeetingJob(id, "Meeting " + id, stage, startedAt), book.jobFolder());
  }
  bool logged(const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }
};

TEST_F(LaunchRecoveryTest, ClosesEarlierJobsAndHandsBackTheirRecordings) {
  const auto session = interruptedRecording("s1", "doc-rec", at(100));
  interruptedRecording("s2", "doc-mine", at(100));  // this run's meeting
  interruptedRecording("s3", "doc-late", at(900));  // started after launch
  storeJob("doc-rec", Stage::recording(), at(100));
  storeJob("doc-sum", Stage::summarizing(), at(50));
  storeJob("doc-mine", Stage::recording(), at(100));

  const auto recordings =
      recoverInterruptedMeetings(book, {.supportDirectory = support.path(), .launchedAt = at(500),
                                        .liveDocumentIDs = {"doc-mine"}});
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0], session);

  const auto rec = MeetingJobStore::load("doc-rec", book.jobFolder());
  const auto* failed = rec->stage.as<Stage::Failed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->stage, MeetingJob::FailedStage::capture);  // the spool counts as audio
  EXPECT_EQ(failed->recovery, MeetingJob::Recovery::reprocessRecording);
  EXPECT_TRUE(MeetingJobStore::load("doc-sum", book.jobFolder())->isTerminal());
  EXPECT_TRUE(MeetingJobStore::load("doc-mine", book.jobFolder())->isRecording());  // untouched

  ASSERT_TRUE(book.meetingJob());  // the first closed one, in listing order (newest first)
  EXPECT_EQ(book.meetingJob()->documentID(), "doc-rec");
  EXPECT_TRUE(logged("[AppDelegate] interrupted recording s1 for doc-rec"));
}

TEST_F(LaunchRecoveryTest, IdsThatCannotNameAFileAreSkipped) {
  // A descriptor and a job file edited to point outside their folders.
  interruptedRecording("s1", "doc-1", at(100));
  const auto descriptor = spoolRoot() / "s1" / "session.json";
  std::string text;
  {
    std::ifstream in(descriptor);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  text.replace(text.find("doc-1"), 5, "../../escaped");
  std::ofstream(descriptor) << text;
  storeJob("doc-2", Stage::recording(), at(100));
  {
    const auto file = MeetingJobStore::jobFile("doc-2", book.jobFolder());
    std::ifstream in(file);
    std::string job(std::istreambuf_iterator<char>(in), {});
    job.replace(job.find("doc-2"), 5, "../doc-2");
    std::ofstream(file) << job;
  }

  const auto recordings = recoverInterruptedMeetings(book, {.supportDirectory = support.path(), .launchedAt = at(500)});
  EXPECT_TRUE(recordings.empty());
  EXPECT_FALSE(book.meetingJob());
  EXPECT_TRUE(logged("interrupted recording skipped: its ids cannot name a file"));
  EXPECT_TRUE(logged("interrupted meeting job skipped: its document id cannot name a file"));

  const SpoolSession forged{.id = "s1", .documentID = "../../escaped", .startedAt = at(100), .sampleRate = 16000};
  EXPECT_FALSE(rebuildInterruptedRecording(forged, support.path(), writers, [] {}));
  EXPECT_FALSE(fs::exists(support.path().parent_path() / "escaped.wav"));
}

TEST_F(LaunchRecoveryTest, RebuildWritesTheAudioAndResolvesTheSession) {
  const auto session = interruptedRecording("s1", "doc-1", at(100));
  EXPECT_TRUE(rebuildInterruptedRecording(session, support.path(), writers, [] {}));
  EXPECT_TRUE(fs::exists(support.path() / "audio" / "doc-1.wav"));
  EXPECT_TRUE(fs::exists(support.path() / "audio" / "doc-1.you.wav"));
  EXPECT_TRUE(fs::exists(support.path() / "audio" / "doc-1.others.wav"));
  EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(spoolRoot()).empty());
  EXPECT_EQ(recordingRecoveredLine(session, true), "[AppDelegate] interrupted recording s1: assets written");

  const SpoolSession vanished{.id = "gone", .documentID = "doc-2", .startedAt = at(100), .sampleRate = 16000};
  EXPECT_FALSE(rebuildInterruptedRecording(vanished, support.path(), writers, [] {}));
  EXPECT_TRUE(writers.inFlightDescriptions().empty());  // the ticket ended on every path
}

TEST_F(LaunchRecoveryTest, APartlyWrittenRecordingStaysForTheNextLaunch) {
  const auto session = interruptedRecording("s1", "doc-1", at(100));
  fs::create_directories(support.path() / "audio" / "doc-1.others.wav");  // a folder where the file goes
  EXPECT_FALSE(rebuildInterruptedRecording(session, support.path(), writers, [] {}));
  EXPECT_TRUE(logged("[AppDelegate] interrupted recording s1 only partly recovered: "));
  EXPECT_EQ(MeetingAudioRecorder::interruptedSessions(spoolRoot()).size(), 1u);
}

TEST_F(LaunchRecoveryTest, RebuildWaitsWhileAllDataIsBeingDeleted) {
  const auto session = interruptedRecording("s1", "doc-1", at(100));
  auto& owner = AudioOwner::shared();
  auto deleting = owner.acquire(AudioOwner::Holder::deletingAllData);
  ASSERT_TRUE(deleting);
  int waits = 0;
  const bool written = rebuildInterruptedRecording(session, support.path(), writers, [&] {
    if (++waits == 2) owner.release(*deleting);
  });
  EXPECT_EQ(waits, 2);
  EXPECT_TRUE(written);
}

TEST_F(LaunchRecoveryTest, AnEraseDuringTheRebuildLeavesTheSessionAlone) {
  const auto session = interruptedRecording("s1", "doc-1", at(100));
  const auto eraseWhileConverting = [&](const SpoolSession& s, const fs::path& root,
                                       const MeetingAudioRecorder::Destination& into, const fs::path& mixedTo) {
    auto outcome = MeetingAudioRecorder::finalizeInterrupted(s, root, into, mixedTo);
    writers.beginErasure();
    return outcome;
  };
  const bool written = rebuildInterruptedRecording(session, support.path(), writers, [] {}, eraseWhileConverting);
  EXPECT_FALSE(written);
  EXPECT_EQ(MeetingAudioRecorder::interruptedSessions(spoolRoot()).size(), 1u);
}

}  // namespace
}  // namespace tessary::lifecycle
