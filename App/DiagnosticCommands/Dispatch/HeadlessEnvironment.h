// What a headless run needs around its handlers: the main thread of the
// process entry's run loop, the library, the model resources, the engine to
// shut down, and the two verbs the dispatcher runs itself. The composition of
// the headless run fills it with the real services; tests with their own.
#pragma once

#include <filesystem>
#include <functional>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"

namespace tessary::headless {

struct MainThreadHost {
  // Runs the function on the main thread and waits for it.
  std::function<void(const std::function<void()>&)> runOnMain;
  // Ends the main run loop; the process entry then returns with status 0.
  std::function<void()> stopMainLoop;
};

struct HeadlessEnvironment {
  MainThreadHost host;
  // Points the process at a throwaway library; called on the main thread. It
  // ends the process with status 2 for a folder inside the real data folder.
  std::function<void(const std::filesystem::path&)> useScratchVault;
  // Registers the managed model resources with the resource scheduler.
  std::function<void()> registerResources;
  // Shuts the shared Gemma engine down, waiting at most the given seconds.
  std::function<void(double seconds)> shutdownGemmaEngine;
  // Fetches and loads the speaker-separation models ("--diar-prewarm").
  std::function<void()> prewarmDiarization;
  // Installs the crash reporter ("--crash-test" only).
  std::function<void()> installCrashReporter;
  VerbHandlers handlers;
};

}  // namespace tessary::headless
