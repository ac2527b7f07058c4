// What a press of the title bar's capture button does: a stopping press
// stops at once; any other first checks the required models (once found
// ready, the process skips the check), then starts by screen — a meeting, the
// import of a recording through the import gate, or a microphone recording.
#pragma once

#include <functional>

#include "App/AppModel/Model/Screen.h"
#include "App/Shell/Rules/CaptureButtonState.h"
#include "App/Shell/Rules/ImportGate.h"

namespace tessary::shell {

struct CapturePressPorts {
  // The required-models flag and readiness, as the import gate reads them.
  std::function<bool()> requiredModelsKnownReady;
  std::function<void(bool)> setRequiredModelsKnownReady;
  std::function<bool()> requiredAssetsReady;
  std::function<void(app::ModelGatedAction)> showModelsNeeded;
  std::function<void()> startMeeting;
  std::function<void()> stopMeeting;
  std::function<void()> startRecording;  // with the model's vocabulary at this moment
  std::function<void()> stopRecording;
  // The import file panel; a chosen file is imported by its caller.
  std::function<void()> chooseFileToImport;
  std::function<bool(const std::filesystem::path&)> isImportable;
};

void pressCaptureButton(const CaptureInputs& inputs, const CapturePressPorts& ports);

}  // namespace tessary::shell
