// The window application: the QML engine with the main window, the raise
// socket a second launch talks to, the tray menu, and the window presenter
// that brings the main window forward. Lives for the whole windowed process.
#pragma once

#include <QObject>
#include <memory>

class QQmlApplicationEngine;
class QSystemTrayIcon;

namespace tessary::platform {
class RaiseServer;
}

namespace tessary::shell {

class TessaryApp : public QObject {
  Q_OBJECT

 public:
  explicit TessaryApp(QObject* parent = nullptr);
  ~TessaryApp() override;

  // Loads the main window and runs the event loop; returns its status.
  int run();

 private:
  void installTray();

  std::unique_ptr<QQmlApplicationEngine> engine_;
  platform::RaiseServer* raise_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace tessary::shell
