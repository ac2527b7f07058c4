// Qt Quick tests of the first-run flow and the models-required view, over
// temporary model roots whose fetches write the files, and a desktop that
// grants whatever is asked.
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "App/DesignSystem/QuickTestSupport/QuickTestRunner.h"
#include "App/Models/FirstRunTexts.h"
#include "App/Models/Qml/FirstRunViewModel.h"
#include "App/Models/Qml/ModelsRequiredViewModel.h"
#include "ModelsTestEnvironment.h"
#include "Platform/Preferences/PreferencesFile.h"

Q_IMPORT_QML_PLUGIN(Tessary_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_ModelsPlugin)

namespace {

using namespace tessary;

class AskingSystem : public shell::PermissionSystem {
 public:
  std::map<shell::PermissionCapability, shell::PermissionStatus> answers;
  shell::PermissionStatus currentStatus(shell::PermissionCapability c) override {
    const auto found = answers.find(c);
    return found == answers.end() ? shell::PermissionStatus::notDetermined : found->second;
  }
  void request(shell::PermissionCapability c) override { answers[c] = shell::PermissionStatus::granted; }
  void openSettingsPane(shell::PermissionCapability) override {}
};

// Puts the model files back as each test expects them.
class ModelFiles : public QObject {
  Q_OBJECT
 public:
  explicit ModelFiles(models::testing::ModelRoots& roots) : roots_(roots) {}
  // Nothing on disk but a partly fetched speech model.
  Q_INVOKABLE void resetToPartialSpeech() {
    for (const auto& requirement : models::required()) std::filesystem::remove_all(roots_.folder(requirement.asset));
    roots_.makePartial(models::Asset::unifiedSpeech());
  }

 private:
  models::testing::ModelRoots& roots_;
};

}  // namespace

int main(int argc, char** argv) {
  models::testing::ModelRoots roots;
  ModelFiles files(roots);
  files.resetToPartialSpeech();
  AskingSystem system;
  system.answers[shell::PermissionCapability::inputMonitoring] = shell::PermissionStatus::denied;
  platform::PreferencesFile preferences(roots.root() / "preferences.json");
  shell::Permissions permissions(system, preferences);

  QVariantList hotkeys;
  for (const auto& line : models::hotkeySheet("Ctrl+Alt+Space", "Ctrl+Alt+M"))
    hotkeys.append(QVariantMap{{"lead", QString::fromStdString(line.lead)},
                               {"keyCap", QString::fromStdString(line.keyCap)},
                               {"description", QString::fromStdString(line.description)}});
  auto onboarding = std::make_unique<models::OnboardingModel>(
      std::make_unique<models::PermissionsManager>(
          system, [&](shell::PermissionCapability c) { return shell::requestedAt(c, preferences); },
          [] { return shell::Permissions::secondsSince1970(); }),
      std::vector<std::string>{"tessary"}, models::OnboardingModel::Services{});
  models::FirstRunViewModel firstRun(std::move(onboarding), permissions, false, hotkeys);
  models::FirstRunViewModel::setInstance(&firstRun);
  models::ModelsRequiredViewModel::setDownloadForNewViews(std::make_shared<models::RequiredModelsDownload>());

  QDir().mkpath(MODELS_SCREENSHOT_DIR);
  const int result = quicktest::runQuickTests(argc, argv, "models", QUICK_TEST_SOURCE_DIR, [&files](QQmlEngine& engine) {
    engine.rootContext()->setContextProperty("screenshotDir", QStringLiteral(MODELS_SCREENSHOT_DIR));
    engine.rootContext()->setContextProperty("modelFiles", &files);
  });
  models::ModelsRequiredViewModel::setDownloadForNewViews(nullptr);
  return result;
}

#include "QuickTestMain.moc"
