// Process entry: the shell decides between help, a usage error, a headless
// verb and the window application. The neighbours that are not built yet are
// stood in for here.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/Qt/ProcessEntry.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Files/DataPaths.h"

int main(int argc, char** argv) {
  tessary::shell::ProcessPorts ports;
  ports.headless = [](const std::vector<std::string>& arguments, const tessary::shell::HeadlessHost& host) {
    std::fputs("tessary: the headless verbs are not built into this program yet.\n", stderr);
    host.stopMainLoop();
  };
  ports.useScratchVault = [](const std::filesystem::path& folder) {
    if (tessary::files::isInsideProductionUserData(folder)) {
      std::fputs("✗ --scratch-vault refuses a path inside the real Tessary data directory.\n", stderr);
      std::exit(2);
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    tessary::shell::setSupportDirectoryOverride(folder / "support");
    std::fprintf(stderr, "▸ scratch vault: %s\n", folder.c_str());
  };
  ports.installCrashReporter = [] {};
  return tessary::shell::dispatchCommandLine(argc, argv, ports);
}
