#include "App/Shell/Qt/ProcessEntry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>

#include "App/DesignSystem/FontRegistry.h"
#include "App/EvaluationCommands/HeadlessVerbs.h"
#include "App/Shell/Qt/InstanceGate.h"
#include "App/Shell/Qt/TessaryApp.h"
#include "App/Shell/Rules/CommandLine.h"
#include "App/Shell/Rules/LaunchValues.h"
#include "App/Shell/Rules/SupportPaths.h"

namespace tessary::shell {

namespace {

void writeAll(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int runHeadless(int argc, char** argv, const std::vector<std::string>& arguments, const ProcessPorts& ports) {
  QCoreApplication app(argc, argv);
  HeadlessHost host;
  host.runOnMain = [&app](const std::function<void()>& work) {
    QMetaObject::invokeMethod(&app, work, Qt::BlockingQueuedConnection);
  };
  host.stopMainLoop = [&app] { QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection); };
  std::thread verb([&] { ports.headless(arguments, host); });
  QCoreApplication::exec();
  verb.join();
  return 0;
}

[[noreturn]] void launchWindowedApp(int argc, char** argv, const LaunchDecision::Windowed& windowed,
                                    const ProcessPorts& ports) {
  if (acquireSingleInstanceLock(kBundleID)) std::exit(0);

  if (windowed.scratchVault) ports.useScratchVault(expandingLeadingTilde(*windowed.scratchVault));

  recordLaunchValues({windowed.scratchVault, windowed.options, windowed.forceOnboarding, windowed.skipOnboarding});
  ports.installCrashReporter();

  QApplication app(argc, argv);
  design::registerBundledFonts();
  if (ports.composeWindow) ports.composeWindow(std::vector<std::string>(argv, argv + argc));
  TessaryApp tessary;
  std::exit(tessary.run());
}

}  // namespace

std::filesystem::path expandingLeadingTilde(const std::string& path) {
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / path.substr(path.size() > 1 ? 2 : 1);
}

int dispatchCommandLine(int argc, char** argv, const ProcessPorts& ports) {
  const std::vector<std::string> arguments(argv, argv + argc);
  const LaunchDecision decision = parseCommandLine(arguments, headlessVerbs(), /*releaseBuild=*/true);

  if (const auto* help = std::get_if<LaunchDecision::Help>(&decision.value)) {
    writeAll(stdout, help->text);
    return 0;
  }
  if (const auto* error = std::get_if<LaunchDecision::UsageError>(&decision.value)) {
    writeAll(stderr, error->text);
    return error->status;
  }
  if (const auto* windowed = std::get_if<LaunchDecision::Windowed>(&decision.value)) {
    launchWindowedApp(argc, argv, *windowed, ports);
  }
  return runHeadless(argc, argv, arguments, ports);
}

}  // namespace tessary::shell
