// Process entry: the shell decides between help, a usage error, a headless
// verb and the window application. A headless verb runs over the verbs'
// composition of the real services, the window over the window's.
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Composition/HeadlessComposition.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/MeetingLifecycle/CrashReporter.h"
#include "App/Shell/Composition/WindowComposition.h"
#include "App/Shell/Qt/ProcessEntry.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "App/Shell/Rules/UpdateCheck.h"

int main(int argc, char** argv) {
  tessary::shell::ProcessPorts ports;
  ports.headless = [](const std::vector<std::string>& arguments, const tessary::shell::HeadlessHost& host) {
    tessary::headless::runHeadlessCommandLine(arguments, {host.runOnMain, host.stopMainLoop});
  };
  ports.useScratchVault = tessary::docops::AppStores::useScratchVault;
  ports.composeWindow = tessary::window::composeWindow;
  ports.installCrashReporter = [] {
    const auto& build = tessary::shell::buildUpdateKeys();
    tessary::lifecycle::crash::installCrashReporter(
        tessary::lifecycle::crash::crashReportsFolder(tessary::shell::appSupportDirectory()),
        tessary::lifecycle::crash::versionLine(build.shortVersion, build.buildNumber));
  };
  return tessary::shell::dispatchCommandLine(argc, argv, ports);
}
