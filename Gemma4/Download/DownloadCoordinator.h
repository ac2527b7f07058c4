// The state of one repository download: the file list, the byte and file
// counters, the transfer-speed window and the one transfer being waited
// for. Transfer events come from the transfer's thread; any event that is
// not for the awaited transfer is dropped, so late and reordered events of
// finished, failed or cancelled transfers change nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Download/Gemma4DownloadTypes.h"

namespace tessary::gemma4 {

class HubDownloadTask;

// Bytes per second over the last three seconds of write events.
struct SpeedWindow {
  struct Sample {
    double time = 0;  // seconds
    std::int64_t bytes = 0;
  };

  double windowSeconds = 3.0;
  std::deque<Sample> samples;

  // Adds a sample and drops those older than the window.
  void add(double now, std::int64_t bytes);
  double bytesPerSecond(double now) const;
};

class DownloadCoordinator {
 public:
  struct FileSpec {
    std::string name;  // repository-relative, may hold "/"
    std::int64_t expectedBytes = 0;

    bool operator==(const FileSpec&) const = default;
  };
  using ProgressCallback = std::function<void(const Gemma4DownloadProgress&)>;

  // Installs the list and clears the counters; the cancelled flag, a pending
  // wait and the callback stay.
  void reset(std::vector<FileSpec> files);
  // Called with every report, under the coordinator's lock: it must not block
  // or call back into the coordinator.
  void setOnProgress(ProgressCallback callback);
  bool isCancelled() const;

  // Starts the task and waits for its file; throws its failure. Fails at once
  // with the cancelled error when the download was cancelled already.
  std::filesystem::path startFileDownload(const std::shared_ptr<HubDownloadTask>& task, std::size_t index);

  void recordWrite(std::int64_t taskId, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                   std::int64_t totalBytesExpected);
  void completeFile(std::int64_t taskId, const std::filesystem::path& location);
  void failFile(std::int64_t taskId, std::exception_ptr error);
  // A file already in place: counts as done with its listed size.
  void skipFile(std::size_t index);
  void cancelAll();

  // The transfer whose file is awaited, if any.
  std::optional<std::int64_t> pendingTaskId() const;

  // The snapshot `reportProgress` hands to the callback.
  Gemma4DownloadProgress progress() const;

 private:
  Gemma4DownloadProgress progressLocked(double now) const;
  void reportProgressLocked();
  std::optional<std::promise<std::filesystem::path>> takePending(std::int64_t taskId);

  mutable std::mutex mutex_;
  std::vector<FileSpec> files_;
  std::int64_t completedFileBytes_ = 0;
  std::int64_t currentFileWritten_ = 0;
  std::int64_t currentFileTotalBytes_ = 0;
  int completedFileCount_ = 0;
  std::string currentFileName_;
  SpeedWindow speedWindow_;
  bool isCancelled_ = false;
  std::vector<std::shared_ptr<HubDownloadTask>> activeTasks_;
  std::optional<std::promise<std::filesystem::path>> pendingContinuation_;
  std::optional<std::int64_t> pendingTaskId_;
  ProgressCallback onProgress_;
};

// Seconds on the current clock's monotonic line.
double downloadClockSeconds();

}  // namespace tessary::gemma4
