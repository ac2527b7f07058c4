// The process entry: read the command line once, then print help, print a
// usage error, run one headless verb without a window, or launch the window
// application. No GUI object exists before the decision.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessary::shell {

// What a headless verb needs of the main thread while it runs on a worker.
struct HeadlessHost {
  // Runs the function on the main thread and waits for it.
  std::function<void(const std::function<void()>&)> runOnMain;
  // Ends the main run loop; the process then exits with status 0.
  std::function<void()> stopMainLoop;
};

// The neighbours the entry hands work to. Each has a placeholder until its
// owner is built.
struct ProcessPorts {
  // Runs the verb of the argument list (program path first) on a worker
  // thread; shuts the engine down and stops the main loop when it returns. It
  // may end the process itself.
  std::function<void(const std::vector<std::string>& arguments, const HeadlessHost& host)> headless;
  // Points the process at a throwaway library (exits with status 2 for a
  // folder inside the real data folder).
  std::function<void(const std::filesystem::path& folder)> useScratchVault;
  std::function<void()> installCrashReporter;
  // Wires the window's services; runs once the Qt application exists, before the window loads.
  std::function<void(const std::vector<std::string>& arguments)> composeWindow;
};

// Carries out the command line's decision; returns the process status.
int dispatchCommandLine(int argc, char** argv, const ProcessPorts& ports);

// "~" or "~/…" at the start expanded to the home folder.
std::filesystem::path expandingLeadingTilde(const std::string& path);

}  // namespace tessary::shell
