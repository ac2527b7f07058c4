#include "App/Shell/Rules/ImportGate.h"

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

}  // namespace tessary::shell
