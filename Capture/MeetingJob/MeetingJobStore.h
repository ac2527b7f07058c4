// The meeting job journal: one JSON file per meeting, "<document id>.json" in
// the journal folder ("meeting_jobs" under the library's support folder),
// saved durably after every change of the job so that a meeting cut short by a
// quit or crash is found again at the next launch.
//
// Synchronous operations with no state of their own beyond two process-wide
// settings, the root override and the fault hook, both set before the store is
// used. The fault hook is called before each step with its name and path:
// "createDirectory" (the folder), "encode", "write", "read", "decode",
// "remove" (the job file), and "read" with the folder before it is listed.
// An error it throws is handled exactly like a failure of that step.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Capture/MeetingJob/MeetingJob.h"
#include "Capture/MeetingJob/MeetingJobStoreError.h"
#include "Core/Files/FaultHook.h"

namespace tessary::capture {

struct MeetingJobListing {
  // Newest `startedAt` first; equal starts in ascending file-name order.
  std::vector<MeetingJob> jobs;
  // Names (with ".json") of job files that exist but could not be read, ascending.
  std::vector<std::string> unreadable;

  bool operator==(const MeetingJobListing&) const = default;
};

class MeetingJobStore {
 public:
  // The root override when set, else `base` / "meeting_jobs".
  static std::filesystem::path root(const std::filesystem::path& base);
  // When set, `root` returns this folder unchanged, so the whole store works there.
  static void setRootOverride(std::optional<std::filesystem::path> folder);
  static void setFaultInjector(files::FaultHook hook);

  // The job's file: the folder, the document id and ".json". Throws
  // TessaryError::invalidInput for an id that cannot name a file (empty,
  // ".", "..", holding "/").
  static std::filesystem::path jobFile(const std::string& documentID, const std::filesystem::path& folder);

  // Creates the folder when missing, then writes the job file atomically and
  // flushes it and the folder to storage. Throws MeetingJobStoreError:
  // directoryUnavailable, encodeFailed, or writeFailed (also for a document id
  // that cannot name a file). A failed save leaves the earlier file in place.
  static void save(const MeetingJob& job, const std::filesystem::path& folder);
  // The stored job; nothing when there is no file (or no folder). Throws
  // MeetingJobStoreError::unreadable when the file exists but cannot be read
  // or decoded, or the id cannot name a file.
  static std::optional<MeetingJob> load(const std::string& documentID, const std::filesystem::path& folder);
  // Every job file of the folder; an empty listing when the folder does not
  // exist. Throws MeetingJobStoreError::directoryUnavailable only.
  static MeetingJobListing all(const std::filesystem::path& folder);
  // The jobs of `all` that are not terminal (cancelling counts as interrupted).
  static std::vector<MeetingJob> interrupted(const std::filesystem::path& folder);
  // Deletes the job's file; a missing file counts as removed. Throws
  // MeetingJobStoreError::removeFailed, also for an id that cannot name a file.
  static void remove(const std::string& documentID, const std::filesystem::path& folder);
};

}  // namespace tessary::capture
