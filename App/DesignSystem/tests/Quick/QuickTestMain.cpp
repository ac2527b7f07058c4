#include <QtQml/qqmlextensionplugin.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)

int main(int argc, char** argv) {
  return tessary::quicktest::runQuickTests(argc, argv, "DesignSystem", QUICK_TEST_SOURCE_DIR);
}
