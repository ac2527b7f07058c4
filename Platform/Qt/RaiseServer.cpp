#include "Platform/Qt/RaiseServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace tessary::platform {

namespace {

bool peerIsThisUser(qintptr descriptor) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

}  // namespace

RaiseServer::RaiseServer(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &RaiseServer::accept);
}

bool RaiseServer::listen() {
  QLocalServer::removeServer(path_);
  return server_->listen(path_);
}

QString RaiseServer::errorString() const { return server_->errorString(); }

void RaiseServer::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray line = socket->readLine().trimmed();
      if (line == "raise") {
        socket->write("ok\n");
        socket->flush();
        Q_EMIT raiseRequested();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace tessary::platform
