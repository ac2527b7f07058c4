// The one gate before the window imports a recording: the required
// on-device models must be there, and a handed-over file must be a recording.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessary::shell {

struct ImportGateResult {
  enum class Kind { allowed, modelsMissing, refused };
  Kind kind = Kind::allowed;
  std::string message;  // refused
  friend bool operator==(const ImportGateResult&, const ImportGateResult&) = default;
};

struct ImportGatePorts {
  // The process-wide flag: every required asset was found ready once.
  std::function<bool()> requiredModelsKnownReady;
  std::function<void(bool)> setRequiredModelsKnownReady;
  // Whether every required asset is ready, read in their table order.
  std::function<bool()> requiredAssetsReady;
  // Shows the models-required sheet for an import ("transcription").
  std::function<void()> showModelsNeeded;
  // Whether the file's lower-cased extension names an importable type.
  std::function<bool(const std::filesystem::path&)> isImportable;
};

ImportGateResult importGate(const std::optional<std::filesystem::path>& file, const ImportGatePorts& ports);

// The process-wide required-models flag: false at start, true once a check
// found every required asset ready; any check may clear it again.
bool requiredModelsKnownReady();
void setRequiredModelsKnownReady(bool ready);

}  // namespace tessary::shell
