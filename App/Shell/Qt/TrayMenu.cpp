#include "App/Shell/Qt/TrayMenu.h"

#include <QAction>
#include <QMenu>

#include "App/Shell/Qt/CaptureButtonModel.h"
#include "App/Shell/Qt/QuitController.h"
#include "App/Shell/Qt/WindowPresenter.h"

namespace tessary::shell {

namespace {

bool isTrue(const std::function<bool()>& probe) { return probe && probe(); }

// The entries read the delegate's state each time the menu opens.
void refresh(QAction& dictation, QAction& meeting) {
  const CaptureActions& actions = installedCaptureActions();
  dictation.setEnabled(bool(actions.toggleDictation));
  dictation.setText(isTrue(actions.dictationActive) ? QStringLiteral("Stop Dictation")
                                                    : QStringLiteral("Start Dictation"));
  const bool active = isTrue(actions.meetingActive);
  meeting.setEnabled(active ? bool(actions.stopMeeting) : bool(actions.startMeeting) && !isTrue(actions.meetingBusy));
  meeting.setText(active ? QStringLiteral("Stop Meeting") : QStringLiteral("Start Meeting"));
}

}  // namespace

void fillTrayMenu(QMenu& menu) {
  QAction* dictation = menu.addAction(QStringLiteral("Start Dictation"));
  QAction* meeting = menu.addAction(QStringLiteral("Start Meeting"));
  QObject::connect(dictation, &QAction::triggered, dictation, [] {
    if (const auto& toggle = installedCaptureActions().toggleDictation) toggle();
  });
  QObject::connect(meeting, &QAction::triggered, meeting, [] {
    const CaptureActions& actions = installedCaptureActions();
    const auto& step = isTrue(actions.meetingActive) ? actions.stopMeeting : actions.startMeeting;
    if (step) step();
  });
  QObject::connect(&menu, &QMenu::aboutToShow, dictation, [dictation, meeting] { refresh(*dictation, *meeting); });
  refresh(*dictation, *meeting);
  menu.addSeparator();
  QObject::connect(menu.addAction(QStringLiteral("Open Tessary")), &QAction::triggered, &menu,
                   [] { WindowPresenter::shared().bringForward(); });
  menu.addSeparator();
  QObject::connect(menu.addAction(QStringLiteral("Quit Tessary")), &QAction::triggered, &menu,
                   [] { QuitController::shared().requestQuit(); });
}

}  // namespace tessary::shell
