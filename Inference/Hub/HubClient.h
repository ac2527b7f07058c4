// The model-hub client: fetches the files of a pinned model at its pinned
// commit into the hub-cache layout that readiness reads
// ("models--owner--name/blobs" holding the contents, named by their hash,
// and "snapshots/<revision>" holding a link per file). Only files a pin names
// are ever fetched. Transfers resume from a partial ".incomplete" blob, each
// file is checked against its pinned size and, when the hub reports one, its
// SHA-256, and a file appears in the snapshot only when it is complete.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Inference/Hub/HttpTransfer.h"
#include "Inference/Hub/PinnedHubModel.h"
#include "Inference/Hub/RepositoryID.h"
#include "Inference/Hub/SharedDownload.h"

namespace tessary::inference {

// ~/.cache/huggingface/hub (the home folder from HOME, else the password database).
std::filesystem::path defaultHubCacheRoot();

// The pins the client serves by repository and revision.
const std::vector<PinnedHubModel>& knownHubPins();

struct HubClientOptions {
  std::string endpoint = "https://huggingface.co";
  std::filesystem::path cacheRoot = defaultHubCacheRoot();
  // How often, within one call, a transfer that broke off after receiving
  // bytes is resumed before the call fails.
  int resumeAttempts = 3;
  std::vector<PinnedHubModel> pins = knownHubPins();
  http::Settings http;
};

struct SnapshotRequest {
  RepositoryID repo;
  std::string revision;
  std::vector<std::string> matching;  // shell patterns ("*.json"); empty: every file
  bool localFilesOnly = false;
  int maxConcurrentDownloads = 8;
};

// The client as the adapters see it: a snapshot download of a repository at a
// revision, returning the snapshot folder in the cache.
class HubSnapshotDownloader {
 public:
  virtual ~HubSnapshotDownloader() = default;
  virtual std::filesystem::path downloadSnapshot(const SnapshotRequest& request,
                                                 const DownloadProgress& progress) = 0;
};

class HubClient final : public HubSnapshotDownloader {
 public:
  explicit HubClient(HubClientOptions options = {});

  const HubClientOptions& options() const { return options_; }

  // Fetches every required file of `pin` that the snapshot lacks and returns
  // the snapshot folder. Progress is the fraction of the pin's bytes present.
  // Throws HubError, or TessaryError::cancelled() when the calling task is
  // cancelled (what arrived is kept for the next attempt).
  std::filesystem::path download(const PinnedHubModel& pin, const DownloadProgress& progress = {});
  // The same for some of the pin's files.
  std::filesystem::path download(const PinnedHubModel& pin, const std::vector<std::string>& files,
                                 const DownloadProgress& progress);

  // Serves the pins in `options().pins` only: the repository and revision
  // must match one, and the files fetched are its files matching the patterns.
  // Files are fetched one after another, whatever the concurrency asked.
  std::filesystem::path downloadSnapshot(const SnapshotRequest& request,
                                         const DownloadProgress& progress) override;

 private:
  HubClientOptions options_;
};

}  // namespace tessary::inference
