// The tray menu's dictation and meeting entries: disabled until the
// delegate's actions are installed, then named for what they will do each
// time the menu opens and calling the delegate.
#include "App/Shell/Qt/TrayMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "App/Shell/Qt/CaptureButtonModel.h"

namespace tessary::shell {
namespace {

QAction* entry(QMenu& menu, const QString& prefix) {
  for (QAction* action : menu.actions()) {
    if (action->text().endsWith(prefix)) return action;
  }
  return nullptr;
}

TEST(TrayMenuTest, TheEntriesFollowAndDriveTheDelegate) {
  static int argc = 1;
  static char name[] = "tray-menu-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);  // kept for the process
  installCaptureActions({});
  QMenu menu;
  fillTrayMenu(menu);
  QAction* dictation = entry(menu, "Dictation");
  QAction* meeting = entry(menu, "Meeting");
  ASSERT_TRUE(dictation && meeting);
  EXPECT_FALSE(dictation->isEnabled()) << "nothing to call before the delegate exists";
  EXPECT_FALSE(meeting->isEnabled());

  int toggles = 0, starts = 0, stops = 0;
  bool dictating = false, recording = false, busy = false;
  CaptureActions actions;
  actions.toggleDictation = [&] { ++toggles; };
  actions.dictationActive = [&] { return dictating; };
  actions.startMeeting = [&] { ++starts; };
  actions.stopMeeting = [&] { ++stops; };
  actions.meetingActive = [&] { return recording; };
  actions.meetingBusy = [&] { return busy; };
  installCaptureActions(actions);

  Q_EMIT menu.aboutToShow();
  EXPECT_TRUE(dictation->isEnabled());
  EXPECT_EQ(dictation->text(), "Start Dictation");
  EXPECT_EQ(meeting->text(), "Start Meeting");
  dictation->trigger();
  meeting->trigger();
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(starts, 1);

  dictating = recording = true;
  Q_EMIT menu.aboutToShow();
  EXPECT_EQ(dictation->text(), "Stop Dictation");
  EXPECT_EQ(meeting->text(), "Stop Meeting");
  meeting->trigger();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);

  recording = false;
  busy = true;  // processing the last meeting
  Q_EMIT menu.aboutToShow();
  EXPECT_FALSE(meeting->isEnabled());
  installCaptureActions({});
}

}  // namespace
}  // namespace tessary::shell
