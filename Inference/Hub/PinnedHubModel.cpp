#include "Inference/Hub/PinnedHubModel.h"

#include <algorithm>
#include <system_error>

namespace tessary::inference {

namespace fs = std::filesystem;

const PinnedHubModel& PinnedHubModel::gemmaE4BLiteRT() {
  static const PinnedHubModel pin{"litert-community/gemma-4-E4B-it-litert-lm",
                                  "f254b5ba6e36f7d89cc7892e268e9877bc20f0a0",
                                  {{gemmaE4BLiteRTFile(), 3659530240}}};
  return pin;
}

const std::string& PinnedHubModel::gemmaE4BLiteRTFile() {
  static const std::string name = "gemma-4-E4B-it.litertlm";
  return name;
}

const PinnedHubModel& PinnedHubModel::gemmaE4B() {
  static const PinnedHubModel pin{"mlx-community/gemma-4-E4B-it-qat-4bit",
                                  "0f35c6f6d386f7f74e628bd7c6526ce531212300",
                                  {
                                      {"chat_template.jinja", 16804},
                                      {"config.json", 36485},
                                      {"generation_config.json", 203},
                                      {"model-00001-of-00002.safetensors", 4249502053},
                                      {"model-00002-of-00002.safetensors", 2548805689},
                                      {"model.safetensors.index.json", 282511},
                                      {"processor_config.json", 902},
                                      {"tokenizer.json", 32169626},
                                      {"tokenizer_config.json", 2740},
                                  }};
  return pin;
}

const PinnedHubModel& PinnedHubModel::gemmaDrafter() {
  static const PinnedHubModel pin{"mlx-community/gemma-4-E4B-it-qat-assistant-4bit",
                                  "dac8da1a066d5e00bc085e281fa73f2d5ec2fbe0",
                                  {
                                      {"config.json", 2961},
                                      {"generation_config.json", 209},
                                      {"model.safetensors", 45233323},
                                      {"model.safetensors.index.json", 6789},
                                      {"tokenizer.json", 32169440},
                                      {"tokenizer_config.json", 2682},
                                  }};
  return pin;
}

std::string PinnedHubModel::cacheFolderName() const {
  std::string name = "models--";
  for (char c : repo) {
    if (c == '/') {
      name += "--";
    } else {
      name += c;
    }
  }
  return name;
}

fs::path PinnedHubModel::repositoryFolder(const fs::path& hubCacheRoot) const {
  return hubCacheRoot / cacheFolderName();
}

fs::path PinnedHubModel::snapshotFolder(const fs::path& hubCacheRoot) const {
  return repositoryFolder(hubCacheRoot) / "snapshots" / revision;
}

fs::path PinnedHubModel::blobsDirectory(const fs::path& hubCacheRoot) const {
  return repositoryFolder(hubCacheRoot) / "blobs";
}

bool PinnedHubModel::isPinnedToCommit() const {
  // Plain ASCII tests: the revision is an identifier, not user text.
  auto isHexDigit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  return revision.size() == 40 && std::all_of(revision.begin(), revision.end(), isHexDigit);
}

std::vector<std::string> PinnedHubModel::problems(const fs::path& folder) const {
  // `requiredFiles` is ordered by byte value, which is the order of character codes.
  std::vector<std::string> result;
  for (const auto& [name, size] : requiredFiles) {
    std::error_code error;
    const fs::path item = folder / name;
    const fs::file_status status = fs::status(item, error);  // follows links
    if (error || !fs::is_regular_file(status)) {
      result.push_back(name);
      continue;
    }
    const std::uintmax_t actual = fs::file_size(item, error);
    if (error || actual != static_cast<std::uintmax_t>(size)) result.push_back(name);
  }
  return result;
}

namespace {

bool holdsIncompleteBlob(const fs::path& blobs) {
  std::error_code error;
  fs::directory_iterator it(blobs, error);
  if (error) return false;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    if (it->path().filename().string().ends_with(".incomplete")) return true;
  }
  return false;
}

}  // namespace

AssetReadiness PinnedHubModel::readiness(const fs::path& hubCacheRoot,
                                         const std::optional<fs::path>& legacyDirectory) const {
  if (legacyDirectory && problems(*legacyDirectory).empty()) return AssetReadiness::ready(*legacyDirectory);
  const fs::path snapshot = snapshotFolder(hubCacheRoot);
  std::vector<std::string> snapshotProblems = problems(snapshot);
  if (snapshotProblems.empty()) return AssetReadiness::ready(snapshot);

  std::error_code error;
  // Any kind of item named "config.json" shows an earlier download began there.
  const bool legacyHasConfig =
      legacyDirectory && fs::exists(fs::symlink_status(*legacyDirectory / "config.json", error));
  const bool somethingPresent = snapshotProblems.size() < requiredFiles.size();
  if (holdsIncompleteBlob(blobsDirectory(hubCacheRoot)) || somethingPresent || legacyHasConfig) {
    return AssetReadiness::partial(std::move(snapshotProblems));
  }
  return AssetReadiness::missing();
}

}  // namespace tessary::inference
