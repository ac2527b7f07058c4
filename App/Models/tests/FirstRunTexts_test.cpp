#include "App/Models/FirstRunTexts.h"

#include <gtest/gtest.h>

namespace tessary::models {
namespace {

TEST(FirstRunTexts, TheWelcomeNamesWhatThisBuildFetches) {
  EXPECT_NE(welcomeParagraph(false).find("downloading the on-device models, and links you choose to open."),
            std::string::npos);
  EXPECT_NE(welcomeParagraph(true).find("downloading the on-device models, checking for updates, and links"),
            std::string::npos);
  EXPECT_NE(modelParagraph().find("One download, about 5 GB, then everything works offline."), std::string::npos);
}

TEST(FirstRunTexts, RowsControlsAndHotkeys) {
  using P = PermissionsManager::Permission;
  using S = PermissionsManager::Status;
  EXPECT_EQ(permissionRowTexts(P::microphone).title, "Microphone");
  EXPECT_EQ(permissionRowTexts(P::screenRecording).title, "System Audio");
  EXPECT_EQ(permissionControlTitle(S::notDetermined), "Allow");
  EXPECT_EQ(permissionControlTitle(S::denied), "Open Settings");
  EXPECT_EQ(permissionControlTitle(S::needsReset), "Fix in Settings");
  EXPECT_EQ(permissionControlTitle(S::granted), "");
  const auto sheet = hotkeySheet("Ctrl+Alt+Space", "Ctrl+Alt+M");
  ASSERT_EQ(sheet.size(), 4u);
  EXPECT_EQ(sheet[0].keyCap, "Ctrl+Alt+Space");
  EXPECT_EQ(sheet[3].description, "to start or stop a meeting");
}

}  // namespace
}  // namespace tessary::models
