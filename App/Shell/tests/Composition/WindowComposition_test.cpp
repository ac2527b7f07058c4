// The window's wiring over a throwaway library: the model's inputs, the
// content services' folder hook and the document operations' handles.
#include "App/Shell/Composition/WindowComposition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "App/AppModel/Qt/AppModel.h"
#include "App/AppModel/Qt/DocumentModelPort.h"
#include "App/ContentServices/ContentServices.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/LiveMeeting/Reminders/MeetingReminders.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/Models/OfflineAssetInventory.h"
#include "App/Shell/Qt/AppModelView.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "App/Shell/tests/Composition/ThrowawayLibrary.h"

namespace tessary::window {
namespace {
namespace fs = std::filesystem;

TEST(WindowComposition, TheWindowUsesTheThrowawayLibraryEverywhere) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-composition");
  ASSERT_TRUE(library.ready());
  library.preferences().set("me.name", "Grace");
  const fs::path& root = library.root();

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
  ASSERT_TRUE(docops::appHandles().requiredModelsReady);
  EXPECT_FALSE(docops::requiredModelsReady()) << "no model is in the throwaway library";
  EXPECT_TRUE(models::modelsEnvironment().defaultRoots && models::modelsEnvironment().fetch)
      << "the models are read and fetched over this process's folders";
  EXPECT_TRUE(memoryService());

  app::AppModel& model = shell::windowAppModel();
  EXPECT_EQ(&model, &shell::windowAppModel()) << "one model for the process";
  EXPECT_EQ(model.screen(), app::Screen::people);
  EXPECT_EQ(model.userName(), "Grace");
  EXPECT_TRUE(documentModel().recordingName("none", true) == std::nullopt);
}

TEST(WindowComposition, AReminderTapReachesTheRemindersThroughTheDelegate) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-reminders");
  ASSERT_TRUE(library.ready());
  composeWindow({"tessary"});
  AppDelegate* delegate = appDelegate();
  ASSERT_TRUE(delegate);
  std::vector<std::string> opened, started;
  live::MeetingReminders::shared().onOpenRoute = [&](const std::string& key) { opened.push_back(key); };
  live::MeetingReminders::shared().onStartScribe = [&](const std::string& key) { started.push_back(key); };

  delegate->notificationActionInvoked(live::MeetingReminders::startAction, {{"routeKey", "event-7"}});
  delegate->notificationActionInvoked("default", {});  // no event: nothing to open
  for (int i = 0; i < 20 && opened.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, std::vector<std::string>{"event-7"});
  EXPECT_EQ(started, std::vector<std::string>{"event-7"});
  live::MeetingReminders::shared().onOpenRoute = nullptr;
  live::MeetingReminders::shared().onStartScribe = nullptr;
}

}  // namespace
}  // namespace tessary::window
