#include "App/Shell/Qt/ModePreferencesModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <filesystem>

#include "App/Shell/Rules/ModePreferences.h"

namespace tessary::shell {
namespace {
namespace fs = std::filesystem;

TEST(ModePreferencesModelTest, WritesGoThroughAndAreAnnounced) {
  const fs::path file = fs::temp_directory_path() / ("tessary-modeprefs-qt-" + std::to_string(::getpid()) + ".json");
  fs::remove(file);
  auto preferencesFile = std::make_shared<platform::PreferencesFile>(file);
  ModePreferences preferences(preferencesFile, {"en-GB"}, "ai.brakwell.tessary");
  ModePreferencesModel model(preferences);
  QSignalSpy spy(&model, &ModePreferencesModel::changed);

  model.setAutoIdentifySpeakers(false);
  model.setOverrides({{QStringLiteral("com.apple.mail"), QStringLiteral("Notes")}});
  model.addIgnoredApps({QStringLiteral(" us.zoom.xos "), QStringLiteral("US.ZOOM.XOS")});
  EXPECT_EQ(spy.count(), 3);
  EXPECT_FALSE(preferencesFile->boolean("diar.autoIdentify").value);
  EXPECT_EQ(model.meetingIgnoredApps(), QStringList{QStringLiteral("us.zoom.xos")});
  EXPECT_EQ(model.modeName(QStringLiteral("com.apple.mail")), QStringLiteral("Notes"));
  EXPECT_EQ(model.dictationLanguage(), QStringLiteral("en-US"));
  fs::remove(file);
  fs::remove(file.string() + ".lock");
}

}  // namespace
}  // namespace tessary::shell
