#include "App/MeetingLifecycle/MeetingJobBook.h"

#include <gtest/gtest.h>

#include <fstream>

#include "App/MeetingLifecycle/tests/TempFolder.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "Core/Log/Log.h"

namespace tessary::lifecycle {
namespace {

namespace fs = std::filesystem;
using capture::MeetingJob;
using capture::MeetingJobStore;
using FS = MeetingJob::FailedStage;
using Stage = MeetingJob::Stage;

class MeetingJobBookTest : public ::testing::Test {
 protected:
  test::TempFolder support;
  MeetingJobBook book{support.path()};
  std::vector<std::string> lines;
  log::ScopedSink sink{[this](std::string_view line) { lines.emplace_back(line); }};

  std::optional<MeetingJob> stored(const std::string& id) { return MeetingJobStore::load(id, book.jobFolder()); }
  // Makes the job folder a plain file, so nothing can be saved or listed there.
  void breakJobFolder() {
    fs::remove_all(book.jobFolder());
    std::ofstream(book.jobFolder()) << "x";
  }
  bool logged(const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }
};

TEST_F(MeetingJobBookTest, AJobIsFirstWrittenWhenBoundToItsDocument) {
  breakJobFolder();
  book.persist(MeetingJob("doc-0", "x", Stage::recording(), Date::fromSystemClock({})));
  ASSERT_EQ(book.jobPersistenceFailure(), MeetingJobBook::kSaveFailed);
  EXPECT_TRUE(logged("[AppDelegate] meeting job doc-0 NOT saved: "));
  fs::remove(book.jobFolder());

  book.createJob("Standup");
  ASSERT_TRUE(book.meetingJob());
  EXPECT_TRUE(book.meetingJob()->stage.is<Stage::Starting>());
  EXPECT_FALSE(fs::exists(book.jobFolder()));  // nothing written for an empty id
  EXPECT_EQ(book.jobPersistenceFailure(), MeetingJobBook::kSaveFailed);  // left as it was

  book.update([](MeetingJob& job) { job.audioSessionID = "session-1"; });
  book.bindJob("doc-1");
  EXPECT_EQ(book.meetingJob()->documentID(), "doc-1");
  EXPECT_EQ(book.meetingJob()->audioSessionID, "session-1");  // kept when none is given
  EXPECT_TRUE(book.meetingJob()->stage.is<Stage::Recording>());
  EXPECT_EQ(stored("doc-1"), book.meetingJob());
  EXPECT_FALSE(book.jobPersistenceFailure());

  book.bindJob("doc-2", "session-2");  // a rebinding removes the old file
  EXPECT_FALSE(stored("doc-1"));
  EXPECT_EQ(stored("doc-2")->audioSessionID, "session-2");
}

TEST_F(MeetingJobBookTest, ProcessingEndsCompletedAndRemovedOrFailedAndKept) {
  struct Row {
    const char* name;
    StageOutcomes outcomes;
    bool kept;
    bool loggedUnindexed;
  };
  const Row rows[] = {
      {"all stages succeed", {.indexed = true}, false, false},
      {"index missing", {}, true, true},
      {"lost audio", {.indexed = true, .droppedAudioChunks = 1}, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    lines.clear();
    book.createJob("Standup");
    book.bindJob("doc-1");
    book.update([](MeetingJob& job) { job.enter(Stage::indexing()); });
    book.closeProcessing(row.outcomes, "doc-1");
    EXPECT_EQ(book.meetingJob().has_value(), row.kept);
    EXPECT_EQ(stored("doc-1").has_value(), row.kept);
    if (row.kept) EXPECT_EQ(stored("doc-1"), book.meetingJob());
    EXPECT_EQ(logged("[AppDelegate] meeting doc-1 saved but not fully indexed"), row.loggedUnindexed);
  }
}

TEST_F(MeetingJobBookTest, RetryTakesUpTheStoredJobOrStartsFromScratch) {
  MeetingJob failed("doc-1", "Old title", Stage::failed(FS::summarizing, "x", MeetingJob::Recovery::retrySummary),
                    Date::fromSystemClock({}));
  failed.markSucceeded(FS::transcribing);
  MeetingJobStore::save(failed, book.jobFolder());

  book.resumeJobForRetry("doc-1", "New title", Stage::summarizing());
  EXPECT_EQ(book.meetingJob()->title, "New title");
  EXPECT_TRUE(book.meetingJob()->stage.is<Stage::Summarizing>());
  EXPECT_TRUE(book.meetingJob()->succeeded.contains(FS::transcribing));
  EXPECT_EQ(stored("doc-1"), book.meetingJob());

  std::ofstream(MeetingJobStore::jobFile("doc-2", book.jobFolder())) << "{not json";
  book.resumeJobForRetry("doc-2", "Other", Stage::indexing());
  EXPECT_EQ(book.jobPersistenceFailure(), MeetingJobBook::kRetryUnreadable);
  EXPECT_TRUE(logged("[AppDelegate] job doc-2 unreadable on retry: "));
  EXPECT_TRUE(book.meetingJob()->succeeded.empty());
  EXPECT_TRUE(book.meetingJob()->stage.is<Stage::Indexing>());
}

TEST_F(MeetingJobBookTest, CancelKeepsWhatSurvived) {
  struct Row {
    const char* name;
    std::optional<std::int64_t> you, others;
    bool wavFile, transcriptSaved;
    Stage expected;
  };
  const Row rows[] = {
      {"nothing kept", std::nullopt, 0, false, false, Stage::cancelled(false, false)},
      {"others wrote", 0, 160, false, false, Stage::cancelled(true, false)},
      {"finalized file", std::nullopt, std::nullopt, true, true, Stage::cancelled(true, true)},
      {"transcript only", 0, 0, false, true, Stage::cancelled(false, true)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(support.path() / "audio");
    if (row.wavFile) {
      fs::create_directories(support.path() / "audio");
      std::ofstream(support.path() / "audio" / "doc-1.wav") << "RIFF";
    }
    book.createJob("Standup");
    book.bindJob("doc-1");
    book.update([&](MeetingJob& job) {
      if (row.transcriptSaved) job.markSucceeded(FS::transcribing);
      job.enter(Stage::cancelling());
    });
    book.settleCancelledJob(row.you, row.others);
    EXPECT_EQ(book.meetingJob()->stage, row.expected);
    EXPECT_EQ(stored("doc-1"), book.meetingJob());
  }
  book.update([](MeetingJob& job) { job.restart(Stage::completed()); });
  book.settleCancelledJob(1, 1);
  EXPECT_TRUE(book.meetingJob()->stage.is<Stage::Completed>());  // terminal by now: left alone
}

TEST_F(MeetingJobBookTest, EraseAdoptAndListing) {
  const MeetingJob recovered("doc-9", "Recovered", Stage::failed(FS::capture, "x", MeetingJob::Recovery::none),
                             Date::fromSystemClock({}));
  book.adoptRecoveredJob(recovered);
  book.adoptRecoveredJob(MeetingJob("doc-8", "Second", Stage::cancelled(false, false), Date::fromSystemClock({})));
  EXPECT_EQ(book.meetingJob(), recovered);
  EXPECT_FALSE(stored("doc-9"));  // adopting saves nothing

  book.afterAllDataErased(false);  // a meeting is running: nothing at all
  EXPECT_TRUE(book.meetingJob());
  EXPECT_EQ(book.meetingsRevision(), 0);
  book.afterAllDataErased(true);
  EXPECT_FALSE(book.meetingJob());
  EXPECT_EQ(book.meetingsRevision(), 1);

  book.createJob("Live");
  book.bindJob("doc-1");
  book.update([](MeetingJob& job) { job.enter(Stage::summarizing()); });
  book.afterAllDataErased(true);
  EXPECT_TRUE(book.meetingJob());  // a job still working stays

  breakJobFolder();
  EXPECT_TRUE(book.listInterruptedJobs().empty());
  EXPECT_EQ(book.jobPersistenceFailure(), MeetingJobBook::kListingUnreadable);
  fs::remove(book.jobFolder());
  MeetingJobStore::save(MeetingJob("doc-3", "t", Stage::recording(), Date::fromSystemClock({})), book.jobFolder());
  EXPECT_EQ(book.listInterruptedJobs().size(), 1u);
  EXPECT_FALSE(book.jobPersistenceFailure());
}

}  // namespace
}  // namespace tessary::lifecycle
