// The running copy's side of the raise request: a user-only local socket
// beside the instance lock. Only the lock holder opens it, so a socket file
// left by a crashed copy is removed first. A peer of another user is dropped.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tessary::platform {

class RaiseServer : public QObject {
  Q_OBJECT

 public:
  explicit RaiseServer(QString socketPath, QObject* parent = nullptr);

  // False (with errorString()) when the socket cannot be opened.
  bool listen();
  QString errorString() const;

 Q_SIGNALS:
  void raiseRequested();

 private:
  void accept();

  QString path_;
  QLocalServer* server_;
};

}  // namespace tessary::platform
