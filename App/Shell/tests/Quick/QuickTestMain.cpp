#include <QCoreApplication>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <filesystem>

#include "App/AppModel/Qt/AppModel.h"
#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/Shell/Qt/AppModelView.h"
#include "App/Shell/Qt/QuitController.h"
#include "App/Shell/Qt/ScreenRegistry.h"

Q_IMPORT_QML_PLUGIN(Tessary_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_NotchPanelPlugin)

int main(int argc, char** argv) {
  // The window's model over a throwaway library of its own.
  const std::filesystem::path vault =
      std::filesystem::temp_directory_path() / ("tessary-shell-quick-" + std::to_string(::getpid()));
  std::filesystem::remove_all(vault);
  tessary::docops::AppStores::setUpScratchVault(vault);
  tessary::shell::installAppModelFactory([vault] {
    tessary::app::AppModelEnvironment env;
    env.supportDirectory = vault / "support";
    env.vaultRoot = vault;
    env.index = tessary::docops::AppStores::index();
    env.systemFullName = "Ada Lovelace";
    env.arguments = {"tessary", "--panel", "recall"};
    auto* model = new tessary::app::AppModel(std::move(env));
    model->setParent(QCoreApplication::instance());
    return model;
  });
  tessary::shell::ScreenRegistry::shared().registerScreen(
      tessary::app::Screen::chat, QUrl::fromLocalFile(QStringLiteral(QUICK_TEST_SOURCE_DIR "/FixtureScreen.qml")));
  // The required models are missing here: a start asks for them.
  tessary::docops::AppHandles handles;
  handles.requiredModelsReady = [] { return false; };
  tessary::docops::installAppHandles(handles);
  // One participant that always refuses, for the quit guard's tests.
  tessary::shell::QuitController::shared().coordinator().registerWork(
      "test", {[] { return std::string("testing the quit guard"); },
               [](std::stop_token, std::function<void(tessary::shell::Settlement)> done) {
                 done(tessary::shell::Settlement::failed("it refused"));
               },
               [] { return true; }});
  const int status = tessary::quicktest::runQuickTests(argc, argv, "Shell", QUICK_TEST_SOURCE_DIR);
  std::filesystem::remove_all(vault);
  return status;
}
