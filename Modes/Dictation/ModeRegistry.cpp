#include "Modes/Dictation/ModeRegistry.h"

#include <optional>

#include "Modes/Dictation/AppIdentities.h"
#include "Modes/Dictation/VoiceModes.h"

namespace tessary {
namespace {

const Template* triggeredBy(const std::vector<Template>& modes, std::string_view bundleID) {
  for (const Template& mode : modes)
    for (const std::string& app : mode.triggerApps)
      if (app == bundleID) return &mode;
  return nullptr;
}

}  // namespace

const std::vector<Template>& ModeRegistry::defaultBuiltIns() {
  return VoiceModes::all();
}
const Template& ModeRegistry::fallback() {
  return VoiceModes::clean();
}
const Template& ModeRegistry::raw() {
  return VoiceModes::raw();
}

const Template& ModeRegistry::mode(std::string_view bundleID) const {
  if (const Template* found = triggeredBy(builtIns, bundleID)) return *found;
  if (const std::optional<std::string_view> mapped = bundleIDForAppIdentity(bundleID);
      mapped && *mapped != bundleID)
    if (const Template* found = triggeredBy(builtIns, *mapped)) return *found;
  return fallback();
}

}  // namespace tessary
