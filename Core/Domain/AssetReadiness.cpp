#include "Core/Domain/AssetReadiness.h"

#include <algorithm>

namespace tessary {

std::optional<std::filesystem::path> AssetReadiness::directory() const {
  if (const Ready* ready = as<Ready>()) return ready->directory;
  return std::nullopt;
}

AssetReadiness AssetReadiness::combine(std::span<const AssetReadiness> parts) {
  if (parts.empty()) return missing();
  if (std::all_of(parts.begin(), parts.end(), [](const AssetReadiness& part) { return part.isReady(); })) {
    return parts.front();
  }
  bool anyProgress = false;
  std::vector<std::string> missingNames;
  for (const AssetReadiness& part : parts) {
    if (part.isReady()) {
      anyProgress = true;
    } else if (const Partial* partial = part.as<Partial>()) {
      anyProgress = true;
      missingNames.insert(missingNames.end(), partial->missing.begin(), partial->missing.end());
    }
  }
  return anyProgress ? partial(std::move(missingNames)) : missing();
}

}  // namespace tessary
