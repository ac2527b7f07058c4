#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"
#include "App/Shell/Qt/QuitController.h"
#include "App/Shell/Qt/ScreenRegistry.h"

Q_IMPORT_QML_PLUGIN(Tessary_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)

int main(int argc, char** argv) {
  tessary::shell::ScreenRegistry::shared().registerScreen(
      tessary::app::Screen::chat, QUrl::fromLocalFile(QStringLiteral(QUICK_TEST_SOURCE_DIR "/FixtureScreen.qml")));
  // One participant that always refuses, for the quit guard's tests.
  tessary::shell::QuitController::shared().coordinator().registerWork(
      "test", {[] { return std::string("testing the quit guard"); },
               [](std::stop_token, std::function<void(tessary::shell::Settlement)> done) {
                 done(tessary::shell::Settlement::failed("it refused"));
               },
               [] { return true; }});
  return tessary::quicktest::runQuickTests(argc, argv, "Shell", QUICK_TEST_SOURCE_DIR);
}
