#include "App/Shell/Rules/ImportGate.h"

#include <atomic>

namespace tessary::shell {

ImportGateResult importGate(const std::optional<std::filesystem::path>& file, const ImportGatePorts& ports) {
  if (!ports.requiredModelsKnownReady()) {
    if (!ports.requiredAssetsReady()) {
      ports.setRequiredModelsKnownReady(false);
      ports.showModelsNeeded();
      return {ImportGateResult::Kind::modelsMissing, {}};
    }
    ports.setRequiredModelsKnownReady(true);
  }
  if (!file || ports.isImportable(*file)) return {};
  return {ImportGateResult::Kind::refused,
          "“" + file->filename().string() + "” isn’t an audio or video recording, so there was nothing to import."};
}

namespace {
std::atomic<bool> knownReady{false};
}  // namespace

bool requiredModelsKnownReady() { return knownReady.load(); }
void setRequiredModelsKnownReady(bool ready) { knownReady.store(ready); }

}  // namespace tessary::shell
