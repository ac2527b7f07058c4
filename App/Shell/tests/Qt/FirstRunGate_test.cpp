#include "App/Shell/Qt/FirstRunGate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "App/Shell/Qt/ScreenRegistry.h"
#include "App/Shell/Qt/SharedCoordinators.h"
#include "App/Shell/Rules/LaunchValues.h"

namespace tessary::shell {
namespace {
namespace fs = std::filesystem;

// One process-wide gate: its cases run in this order in one test.
TEST(FirstRunGateTest, TheFlowShowsWhileDueAndFinishingItShowsTheSessionForGood) {
  static int argc = 1;
  static char name[] = "first-run-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // kept for the process
  const fs::path file = fs::temp_directory_path() / ("tessary-firstrun-" + std::to_string(::getpid()) + ".json");
  fs::remove(file);
  auto preferences = std::make_shared<platform::PreferencesFile>(file);
  platform::PreferencesFile::installStandardForTesting(preferences);
  FirstRunGate& gate = FirstRunGate::shared();

  recordLaunchValues({});
  EXPECT_FALSE(gate.showsFirstRun()) << "no flow is registered: the session shows";
  EXPECT_FALSE(fs::exists(file)) << "and nothing is written";

  ScreenRegistry::shared().registerLayer(ScreenRegistry::kFirstRunFlow, QUrl(QStringLiteral("qrc:/flow.qml")));
  EXPECT_TRUE(gate.showsFirstRun()) << "first launch, key absent";
  recordLaunchValues({.skipOnboarding = true});
  EXPECT_FALSE(gate.showsFirstRun()) << "a demonstration option skips the flow";
  preferences->set(kOnboardingDoneKey, true);
  recordLaunchValues({});
  EXPECT_FALSE(gate.showsFirstRun());
  recordLaunchValues({.forceOnboarding = true});
  EXPECT_TRUE(gate.showsFirstRun()) << "forced even when finished before";

  preferences->remove(kOnboardingDoneKey);
  int changes = 0;
  QObject::connect(&gate, &FirstRunGate::changed, [&] { ++changes; });
  bool started = false;
  launchCoordinator().startWork = [&] { started = true; };
  gate.finish();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(gate.showsFirstRun()) << "finished in this window: the session from now on";
  EXPECT_TRUE(platform::PreferencesFile(file).boolean(kOnboardingDoneKey).value);
  for (int i = 0; i < 20 && !started; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(started) << "the deferred launch work runs";

  platform::PreferencesFile::installStandardForTesting(nullptr);
  fs::remove(file);
  fs::remove(file.string() + ".lock");
}

}  // namespace
}  // namespace tessary::shell
