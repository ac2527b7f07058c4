// The window's wiring over a throwaway library: the model's inputs, the
// content services' folder hook and the document operations' handles.
#include "App/Shell/Composition/WindowComposition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "App/AppModel/Qt/AppModel.h"
#include "App/AppModel/Qt/DocumentModelPort.h"
#include "App/ContentServices/ContentServices.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/Shell/Qt/AppModelView.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Platform/Preferences/PreferencesFile.h"

namespace tessary::window {
namespace {
namespace fs = std::filesystem;

TEST(WindowComposition, TheWindowUsesTheThrowawayLibraryEverywhere) {
  static int argc = 1;
  static char name[] = "composition-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  const fs::path root = fs::temp_directory_path() / ("tessary-window-composition-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  auto preferences = std::make_shared<platform::PreferencesFile>(root / "preferences.json");
  preferences->set("me.name", "Grace");
  platform::PreferencesFile::installStandardForTesting(preferences);
  ASSERT_TRUE(docops::AppStores::setUpScratchVault(root / "vault"));

  const app::AppModelEnvironment env = appModelEnvironment({"tessary", "--screen", "people"});
  EXPECT_EQ(env.supportDirectory, root / "vault" / "support");
  EXPECT_EQ(env.vaultRoot, root / "vault");
  EXPECT_EQ(env.index, docops::AppStores::index());
  EXPECT_EQ(env.storedUserName, "Grace");
  EXPECT_TRUE(env.seams.loadVocabulary && env.seams.retryPendingDeletionCleanup);

  composeWindow({"tessary", "--screen", "people"});
  EXPECT_EQ(contentServices().bindings().supportDirectoryOverride(), root / "vault" / "support");
  EXPECT_TRUE(docops::appHandles().indexDocument) << "indexing goes to the memory engine";
  EXPECT_TRUE(docops::appHandles().sharedGemmaEngine);
  EXPECT_TRUE(memoryService());

  app::AppModel& model = shell::windowAppModel();
  EXPECT_EQ(&model, &shell::windowAppModel()) << "one model for the process";
  EXPECT_EQ(model.screen(), app::Screen::people);
  EXPECT_EQ(model.userName(), "Grace");
  EXPECT_TRUE(documentModel().recordingName("none", true) == std::nullopt);

  platform::PreferencesFile::installStandardForTesting(nullptr);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tessary::window
