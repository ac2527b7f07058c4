// The hub client acting as the model library's downloader.
#pragma once

#include <memory>

#include "Inference/Hub/HubClient.h"
#include "Inference/Hub/ModelLibraryInterfaces.h"

namespace tessary::inference {

class HubBridge final : public ModelDownloader {
 public:
  explicit HubBridge(std::shared_ptr<HubSnapshotDownloader> upstream) : upstream_(std::move(upstream)) {}

  const std::shared_ptr<HubSnapshotDownloader>& upstream() const { return upstream_; }

  // Downloads the snapshot at `revision` ("main" when absent; `useLatest` is
  // ignored: the revision passed decides), files matching `patterns`, at most
  // 8 at once. An id that is not "owner/name" fails with
  // DownloaderError::invalidRepositoryID before any network use; the
  // client's failures pass unchanged.
  std::filesystem::path download(const std::string& id, const std::optional<std::string>& revision,
                                 const std::vector<std::string>& patterns, bool useLatest,
                                 const DownloadProgress& progress) override;

 private:
  std::shared_ptr<HubSnapshotDownloader> upstream_;
};

}  // namespace tessary::inference
