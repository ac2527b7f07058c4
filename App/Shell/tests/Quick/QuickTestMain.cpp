#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"
#include "App/Shell/Qt/ScreenRegistry.h"

Q_IMPORT_QML_PLUGIN(Tessary_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)

int main(int argc, char** argv) {
  tessary::shell::ScreenRegistry::shared().registerScreen(
      tessary::app::Screen::chat, QUrl::fromLocalFile(QStringLiteral(QUICK_TEST_SOURCE_DIR "/FixtureScreen.qml")));
  return tessary::quicktest::runQuickTests(argc, argv, "Shell", QUICK_TEST_SOURCE_DIR);
}
