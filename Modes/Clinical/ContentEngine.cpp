#include "Modes/Clinical/ContentEngine.h"

#include "Modes/Clinical/ClinicalDebugDump.h"

namespace tessary {

std::shared_ptr<const TextGenerating> makeContentEngine(
    const RoutedEngineFactory& makeRoutedEngine,
    const std::optional<std::filesystem::path>& supportDirectoryOverride) {
  auto routed = makeRoutedEngine();
  auto file = ClinicalDebugDump::fileFromEnvironment(supportDirectoryOverride);
  if (!file) return routed;
  return std::make_shared<ClinicalDebugDump>(std::move(routed), std::move(*file));
}

}  // namespace tessary
