// Process entry: the shell decides between help, a usage error, a headless
// verb and the window application. A headless verb runs over the verbs'
// composition of the real services; the scratch library of the window app
// stands in for the library stores until they are built.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Composition/HeadlessComposition.h"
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
    tessary::headless::runHeadlessCommandLine(arguments, {host.runOnMain, host.stopMainLoop});
  };
  ports.useScratchVault = useScratchVault;
  ports.installCrashReporter = [] {};
  return tessary::shell::dispatchCommandLine(argc, argv, ports);
}
