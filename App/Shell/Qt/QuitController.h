// Every way of quitting goes through the termination coordinator: the quit
// items and Ctrl+Q, SIGTERM/SIGINT/SIGHUP (through a self-pipe) and the
// session's logout. A pass that cut work short brings the window forward and
// shows the quit guard. QML sees it as the singleton `Termination`.
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "App/Shell/Rules/TerminationCoordinator.h"

class QQmlEngine;
class QJSEngine;
class QSessionManager;
class QSocketNotifier;

namespace tessary::shell {

class QuitController : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Termination)
  QML_SINGLETON
  Q_PROPERTY(QStringList unfinished READ unfinished NOTIFY unfinishedChanged)
  Q_PROPERTY(QString guardTitle READ guardTitle CONSTANT)
  Q_PROPERTY(QString guardMessage READ guardMessage NOTIFY unfinishedChanged)

 public:
  static QuitController& shared();
  static QuitController* create(QQmlEngine*, QJSEngine*);

  // The process-wide coordinator participants register with.
  TerminationCoordinator& coordinator() { return coordinator_; }

  QStringList unfinished() const;
  QString guardTitle() const;
  QString guardMessage() const;

  // Asks the coordinator; quits now, or after a pass that settled everything.
  Q_INVOKABLE void requestQuit();
  Q_INVOKABLE void clearUnfinished();

  // SIGTERM, SIGINT and SIGHUP become quit requests.
  void installSignalHandlers();
  // Logout while work is active: the logout is cancelled and a pass runs.
  void commitData(QSessionManager& manager);

 Q_SIGNALS:
  void unfinishedChanged();

 private:
  QuitController();

  TerminationCoordinator coordinator_;
  QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace tessary::shell
