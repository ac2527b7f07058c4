#include "Capture/MeetingJob/MeetingJobStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <system_error>

#include "Core/Files/AtomicFile.h"
#include "Core/Json/Coding.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::capture {
namespace {

namespace fs = std::filesystem;
using Stage = MeetingJob::Stage;
using ::testing::StartsWith;

MeetingJob jobAt(const std::string& id, double startedAt, Stage stage = Stage::recording()) {
  return MeetingJob(id, "Meeting " + id, std::move(stage), Date::fromReferenceSeconds(startedAt));
}

[[noreturn]] void throwErrno(int code, const fs::path& path) {
  throw fs::filesystem_error("injected", path, std::error_code(code, std::generic_category()));
}

class MeetingJobStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MeetingJobStore::setFaultInjector({});
    MeetingJobStore::setRootOverride(std::nullopt);
  }
  // Fails the given step (with `code`) when the hook is called for `path`, or for any path when empty.
  void failAt(std::string step, fs::path path = {}, int code = EIO) {
    MeetingJobStore::setFaultInjector([=](std::string_view called, const fs::path& at) {
      if (called == step && (path.empty() || at == path)) throwErrno(code, at);
    });
  }
  fs::path file(const std::string& id) const { return jobs_ / (id + ".json"); }

  files::testing::TemporaryFolder folder_;
  fs::path jobs_ = folder_ / "support" / "meeting_jobs";
};

TEST_F(MeetingJobStoreTest, RootIsTheSupportFolderOrTheOverride) {
  EXPECT_EQ(MeetingJobStore::root(folder_ / "support"), jobs_);
  MeetingJobStore::setRootOverride(folder_ / "elsewhere");
  EXPECT_EQ(MeetingJobStore::root(folder_ / "support"), folder_ / "elsewhere");
}

TEST_F(MeetingJobStoreTest, WithoutAFolderEverythingIsEmptyAndSaveCreatesIt) {
  EXPECT_EQ(MeetingJobStore::all(jobs_), MeetingJobListing{});
  EXPECT_TRUE(MeetingJobStore::interrupted(jobs_).empty());
  EXPECT_EQ(MeetingJobStore::load("doc_1", jobs_), std::nullopt);
  EXPECT_NO_THROW(MeetingJobStore::remove("doc_1", jobs_));

  MeetingJob job = jobAt("doc_1", 10);
  MeetingJobStore::save(job, jobs_);
  job.enter(Stage::transcribing(1, 2));
  job.recordFailure(MeetingJob::FailedStage::diarizing, "no speakers");
  MeetingJobStore::save(job, jobs_);
  EXPECT_EQ(MeetingJobStore::load("doc_1", jobs_), job);
  EXPECT_EQ(std::distance(fs::directory_iterator(jobs_), fs::directory_iterator()), 1) << "no temporary left";
  EXPECT_EQ(files::readFile(file("doc_1")).find('\n'), std::string::npos) << "written compactly";

  MeetingJobStore::remove("doc_1", jobs_);
  EXPECT_FALSE(fs::exists(file("doc_1")));
  EXPECT_NO_THROW(MeetingJobStore::remove("doc_1", jobs_));
}

TEST_F(MeetingJobStoreTest, ListingOrderUnreadableFilesAndInterruptedJobs) {
  MeetingJobStore::save(jobAt("nine", 9 * 3600), jobs_);
  MeetingJobStore::save(jobAt("eleven", 11 * 3600, Stage::cancelling()), jobs_);
  MeetingJobStore::save(jobAt("ten", 10 * 3600, Stage::completed()), jobs_);
  MeetingJobStore::save(jobAt("b-same", 100, Stage::cancelled(true, true)), jobs_);
  MeetingJobStore::save(
      jobAt("a-same", 100, Stage::failed(MeetingJob::FailedStage::capture, "r", MeetingJob::Recovery::none)),
      jobs_);
  files::writeFileAtomically(file("garbled"), "{not json");
  // Once a stack overflow at every launch, before any check of ours ran.
  files::writeFileAtomically(file("deep"), R"({"documentID":)" + std::string(200000, '[') +
                                               std::string(200000, ']') + R"(,"title":"t"})");
  files::writeFileAtomically(file("unknown-stage"), json::serialize([] {
                               json::Json stored = jobAt("x", 1).toJson();
                               stored["stage"] = json::parse(R"({"sleeping":{}})");
                               return stored;
                             }()));
  files::writeFileAtomically(jobs_ / "ignored.JSON", "{}");
  files::writeFileAtomically(jobs_ / "ignored.txt", "{}");
  // A file named after one id holding another job is listed as the job it holds.
  files::writeFileAtomically(file("renamed"), json::encodeText(jobAt("doc_original", 50)));

  const MeetingJobListing listing = MeetingJobStore::all(jobs_);
  std::vector<std::string> ids;
  for (const MeetingJob& job : listing.jobs) ids.push_back(job.documentID());
  EXPECT_EQ(ids, (std::vector<std::string>{"eleven", "ten", "nine", "a-same", "b-same", "doc_original"}));
  EXPECT_EQ(listing.unreadable, (std::vector<std::string>{"deep.json", "garbled.json", "unknown-stage.json"}));

  ids.clear();
  for (const MeetingJob& job : MeetingJobStore::interrupted(jobs_)) ids.push_back(job.documentID());
  EXPECT_EQ(ids, (std::vector<std::string>{"eleven", "nine", "doc_original"}));

  try {
    MeetingJobStore::load("garbled", jobs_);
    FAIL() << "expected unreadable";
  } catch (const MeetingJobStoreError& error) {
    EXPECT_EQ(error.kind(), MeetingJobStoreError::Case::unreadable);
    EXPECT_EQ(error.documentID(), "garbled");
    EXPECT_THAT(error.message(), StartsWith(file("garbled").string() + ": "));
  }
}

// A fault at each step of a save fails it with its own error and leaves the earlier file intact.
TEST_F(MeetingJobStoreTest, AFailedSaveStepLeavesTheEarlierFile) {
  const MeetingJob saved = jobAt("doc_1", 10);
  MeetingJobStore::save(saved, jobs_);
  const std::string before = files::readFile(file("doc_1"));
  MeetingJob changed = saved;
  changed.enter(Stage::indexing());

  const struct {
    const char* step;
    MeetingJobStoreError::Case kind;
    fs::path path;
  } cases[] = {
      {"createDirectory", MeetingJobStoreError::Case::directoryUnavailable, jobs_},
      {"encode", MeetingJobStoreError::Case::encodeFailed, file("doc_1")},
      {"write", MeetingJobStoreError::Case::writeFailed, file("doc_1")},
  };
  for (const auto& c : cases) {
    failAt(c.step);
    try {
      MeetingJobStore::save(changed, jobs_);
      ADD_FAILURE() << "expected a failure at " << c.step;
    } catch (const MeetingJobStoreError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.step;
      EXPECT_EQ(error.message(), c.path.string() + ": " + std::generic_category().message(EIO)) << c.step;
    }
    EXPECT_EQ(files::readFile(file("doc_1")), before) << c.step;
    EXPECT_EQ(std::distance(fs::directory_iterator(jobs_), fs::directory_iterator()), 1) << c.step;
  }
  MeetingJobStore::setFaultInjector({});
  EXPECT_EQ(MeetingJobStore::load("doc_1", jobs_), saved);
}

TEST_F(MeetingJobStoreTest, ReadDecodeAndRemoveFaults) {
  MeetingJobStore::save(jobAt("doc_1", 10), jobs_);
  MeetingJobStore::save(jobAt("doc_2", 20), jobs_);

  failAt("read", file("doc_1"), ENOENT);
  EXPECT_EQ(MeetingJobStore::load("doc_1", jobs_), std::nullopt) << "no such file: the job is absent";
  EXPECT_EQ(MeetingJobStore::all(jobs_).jobs.size(), 1u) << "skipped silently";
  EXPECT_TRUE(MeetingJobStore::all(jobs_).unreadable.empty());

  failAt("read", file("doc_1"), EACCES);
  EXPECT_THROW(MeetingJobStore::load("doc_1", jobs_), MeetingJobStoreError);

  failAt("read", jobs_);
  try {
    MeetingJobStore::all(jobs_);
    FAIL() << "expected directoryUnavailable";
  } catch (const MeetingJobStoreError& error) {
    EXPECT_EQ(error, MeetingJobStoreError::directoryUnavailable(jobs_.string() + ": " +
                                                                std::generic_category().message(EIO)));
  }
  EXPECT_THROW(MeetingJobStore::interrupted(jobs_), MeetingJobStoreError);

  failAt("decode", file("doc_2"));
  const MeetingJobListing listing = MeetingJobStore::all(jobs_);
  EXPECT_EQ(listing.unreadable, std::vector<std::string>{"doc_2.json"});
  ASSERT_EQ(listing.jobs.size(), 1u);
  EXPECT_EQ(listing.jobs[0].documentID(), "doc_1");

  failAt("remove", {}, ENOENT);
  EXPECT_THROW(MeetingJobStore::remove("doc_1", jobs_), MeetingJobStoreError) << "even no-such-file fails";
  EXPECT_TRUE(fs::exists(file("doc_1")));
}

TEST_F(MeetingJobStoreTest, RealFileSystemFailures) {
  files::createDirectories(folder_ / "support");
  files::writeFileAtomically(jobs_, "a file where the folder should be");
  EXPECT_THROW(MeetingJobStore::save(jobAt("doc_1", 1), jobs_), MeetingJobStoreError);
  EXPECT_THROW(MeetingJobStore::all(jobs_), MeetingJobStoreError);
  fs::remove(jobs_);

  // A folder carrying a job file's name can neither be read nor removed as one.
  fs::create_directories(file("doc_1"));
  EXPECT_THROW(MeetingJobStore::load("doc_1", jobs_), MeetingJobStoreError);
  EXPECT_EQ(MeetingJobStore::all(jobs_).unreadable, std::vector<std::string>{"doc_1.json"});
  EXPECT_THROW(MeetingJobStore::remove("doc_1", jobs_), MeetingJobStoreError);
  EXPECT_TRUE(fs::is_directory(file("doc_1")));
}

TEST_F(MeetingJobStoreTest, DocumentIdsThatCannotNameAFileAreRefused) {
  files::createDirectories(jobs_);
  files::writeFileAtomically(folder_ / "support" / "victim.json", "precious");
  for (const std::string id : {"", ".", "..", "../victim", "a/b"}) {
    EXPECT_THROW(MeetingJobStore::save(jobAt(id, 1), jobs_), MeetingJobStoreError) << id;
    EXPECT_THROW(MeetingJobStore::load(id, jobs_), MeetingJobStoreError) << id;
    EXPECT_THROW(MeetingJobStore::remove(id, jobs_), MeetingJobStoreError) << id;
  }
  EXPECT_EQ(files::readFile(folder_ / "support" / "victim.json"), "precious");
  EXPECT_TRUE(fs::is_empty(jobs_));
}

}  // namespace
}  // namespace tessary::capture
