// Process entry: the shell decides between help, a usage error, a headless
// verb and the window application. The headless run has only the dispatcher
// until the verbs' composition is bound here; the scratch library stands in
// for the library stores until they are built.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/Shell/Qt/ProcessEntry.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Files/DataPaths.h"

namespace {

void useScratchVault(const std::filesystem::path& folder) {
  if (tessary::files::isInsideProductionUserData(folder)) {
    std::fputs("✗ --scratch-vault refuses a path inside the real Tessary data directory.\n", stderr);
    std::exit(2);
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  tessary::shell::setSupportDirectoryOverride(folder / "support");
  std::fprintf(stderr, "▸ scratch vault: %s\n", folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  tessary::shell::ProcessPorts ports;
  ports.headless = [](const std::vector<std::string>& arguments, const tessary::shell::HeadlessHost& host) {
    tessary::headless::HeadlessEnvironment environment;
    environment.host.runOnMain = host.runOnMain;
    environment.host.stopMainLoop = host.stopMainLoop;
    environment.useScratchVault = useScratchVault;
    tessary::headless::headlessVerbTask(arguments, environment);
  };
  ports.useScratchVault = useScratchVault;
  ports.installCrashReporter = [] {};
  return tessary::shell::dispatchCommandLine(argc, argv, ports);
}
