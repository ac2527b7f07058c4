// Qt Quick tests of the dictation pill and the notch drawer.
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DictationPlugin)

int main(int argc, char** argv) {
  QDir().mkpath(DICTATION_SCREENSHOT_DIR);
  return tessary::quicktest::runQuickTests(argc, argv, "dictation", QUICK_TEST_SOURCE_DIR, [](QQmlEngine& engine) {
    engine.rootContext()->setContextProperty("screenshotDir", QStringLiteral(DICTATION_SCREENSHOT_DIR));
  });
}
