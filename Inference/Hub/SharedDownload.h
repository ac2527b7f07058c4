// Runs one model download at a time for all callers: the first request starts
// it, later ones join it, every requester sees its progress, and all of them
// get the same folder or the same error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

namespace tessary::inference {

using DownloadProgress = std::function<void(double fraction)>;
// Performs the download, reporting progress through the reporter it is given;
// returns the model's folder or throws.
using DownloadOperation = std::function<std::filesystem::path(const DownloadProgress& reporter)>;

class SharedDownload {
 public:
  SharedDownload();
  ~SharedDownload();
  SharedDownload(const SharedDownload&) = delete;
  SharedDownload& operator=(const SharedDownload&) = delete;

  static SharedDownload& shared();

  // Blocks until the download in flight (joined, or started with `operation`)
  // ends; returns its folder or rethrows its error.
  // Progress reaches a requester in the order it was reported, only while the
  // requester waits, and only fractions reported after it joined. A requester
  // whose task is cancelled stops waiting (throwing the cancelled error) and
  // hears no more; the download goes on for the others.
  std::filesystem::path run(DownloadProgress progress, DownloadOperation operation);

  // For diagnostics and tests: whether a download runs, and how many
  // requests wait for one.
  bool isDownloading() const;
  std::size_t waitingRequests() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessary::inference
