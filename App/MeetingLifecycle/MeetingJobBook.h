// The meeting job as the delegate keeps it: the published job, the sentence
// shown while it cannot be saved or read, and the revision screens reload
// on. Every change goes one way: change the job, stamp `updatedAt`, publish,
// save; a job without a document id is never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/MeetingLifecycle/StageOutcomes.h"
#include "Capture/MeetingJob/MeetingJob.h"

namespace tessary::lifecycle {

class MeetingJobBook {
 public:
  using MeetingJob = capture::MeetingJob;

  static constexpr const char* kSaveFailed =
      "This meeting's progress could not be saved — if Tessary quits, it won't be offered for recovery.";
  static constexpr const char* kRetryUnreadable =
      "This meeting's saved progress could not be read, so the retry starts from scratch.";
  static constexpr const char* kListingUnreadable =
      "Saved meeting progress could not be read, so an interrupted meeting may not be listed.";

  // Jobs are saved in the job store's folder of `supportDirectory`.
  explicit MeetingJobBook(std::filesystem::path supportDirectory);

  const std::optional<MeetingJob>& meetingJob() const { return job_; }
  const std::optional<std::string>& jobPersistenceFailure() const { return persistenceFailure_; }
  int meetingsRevision() const { return revision_; }
  const std::filesystem::path& jobFolder() const { return jobFolder_; }

  // Called after every change of the three observable values.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // Makes, publishes and (once it has a document) saves a starting meeting's job.
  void createJob(const std::string& title);
  // Saves `job`; keeps `jobPersistenceFailure` in step. A job without a
  // document id is not written and leaves the sentence as it is.
  void persist(const MeetingJob& job);
  // Changes the published job, stamps, publishes and saves it; nothing
  // without a published job.
  void update(const std::function<void(MeetingJob&)>& change);
  // Moves the published job onto the meeting's new document.
  void bindJob(const std::string& documentID, const std::optional<std::string>& audioSessionID = std::nullopt);
  // Takes up a finished or failed meeting's job again at `stage`.
  void resumeJobForRetry(const std::string& documentID, const std::string& title, MeetingJob::Stage stage);
  // Publishes `job` only when none is published; saves nothing.
  void adoptRecoveredJob(const MeetingJob& job);
  // Deletes the finished job's file (this id, else the published job's) and
  // clears the published job.
  void removeFinishedJob(const std::optional<std::string>& documentID = std::nullopt);
  void bumpMeetingsRevision();

  // The last stage of a processed meeting: folds the outcomes into the
  // published job, saves it, removes it when completed, and logs a missing
  // index. The caller then returns the phase to idle.
  void closeProcessing(const StageOutcomes& outcomes, const std::string& documentID);

  // The cancel follow-up's last word on the published job: cancelled, with
  // audio retained when either channel wrote a sample or the meeting's
  // "audio/<id>.wav" exists, and the transcript when it was saved. Ignored
  // by a job that is terminal by now.
  void settleCancelledJob(std::optional<std::int64_t> youSamples, std::optional<std::int64_t> othersSamples);

  // The "meetingJob" handler after all data was deleted; `phaseIsIdle` is
  // whether no meeting is running.
  void afterAllDataErased(bool phaseIsIdle);

  // The stored jobs that are not terminal. A failed listing gives none and
  // sets its sentence; the next good listing clears that sentence only.
  std::vector<MeetingJob> listInterruptedJobs();

 private:
  void publish(std::optional<MeetingJob> job);
  void setPersistenceFailure(std::optional<std::string> sentence);
  void changed();

  std::filesystem::path supportDirectory_;
  std::filesystem::path jobFolder_;
  std::optional<MeetingJob> job_;
  std::optional<std::string> persistenceFailure_;
  int revision_ = 0;
  std::function<void()> onChange_;
};

}  // namespace tessary::lifecycle
