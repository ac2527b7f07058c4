#include "Inference/Hub/HubBridge.h"

namespace tessary::inference {

std::filesystem::path HubBridge::download(const std::string& id, const std::optional<std::string>& revision,
                                          const std::vector<std::string>& patterns, bool /*useLatest*/,
                                          const DownloadProgress& progress) {
  std::optional<RepositoryID> repo = RepositoryID::parse(id);
  if (!repo) throw DownloaderError::invalidRepositoryID(id);
  SnapshotRequest request{*repo, revision.value_or("main"), patterns, false, 8};
  return upstream_->downloadSnapshot(request, progress);
}

}  // namespace tessary::inference
