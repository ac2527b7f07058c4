#include "App/Shell/Qt/FirstRunGate.h"

#include <QJSEngine>

#include <cstdio>

#include "App/Shell/Qt/ScreenRegistry.h"
#include "App/Shell/Qt/SharedCoordinators.h"
#include "App/Shell/Rules/LaunchValues.h"

namespace tessary::shell {

FirstRunGate& FirstRunGate::shared() {
  static FirstRunGate* gate = new FirstRunGate();
  return *gate;
}

FirstRunGate* FirstRunGate::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
  return &shared();
}

bool FirstRunGate::showsFirstRun() const {
  if (finishedHere_) return false;
  if (ScreenRegistry::shared().layerComponent(QString::fromLatin1(ScreenRegistry::kFirstRunFlow)).isEmpty())
    return false;
  return isOnboardingDue(launchValues(), *platform::PreferencesFile::standard());
}

void FirstRunGate::finish() {
  try {
    platform::PreferencesFile::standard()->set(kOnboardingDoneKey, true);
  } catch (const platform::PreferencesError& error) {
    std::fprintf(stderr, "tessary: the finished first run could not be saved: %s\n", error.what());
  }
  launchCoordinator().start();
  finishedHere_ = true;
  Q_EMIT changed();
}

}  // namespace tessary::shell
