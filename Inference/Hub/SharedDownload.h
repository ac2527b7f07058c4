// Runs one model download at a time for all callers: the first request starts
// it, later ones join it, every requester sees its progress, and all of them
// get the same folder or the same error.
#pragma once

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
  std::filesystem::path run(DownloadProgress progress, DownloadOperation operation);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessary::inference
