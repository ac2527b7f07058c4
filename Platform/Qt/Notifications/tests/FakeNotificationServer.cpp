#include "FakeNotificationServer.h"

#include <QDBusMessage>

namespace tessary::platform::notifications::testing {

FakeNotificationServer::FakeNotificationServer()
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"))) {
  thread_.start();
  moveToThread(&thread_);
  connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots);
  connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationServer::~FakeNotificationServer() {
  connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  thread_.quit();
  thread_.wait();
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

void FakeNotificationServer::emitActionInvoked(uint id, const QString& action) {
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
  signal << id << action;
  connection_.send(signal);
}

std::vector<Shown> FakeNotificationServer::shown() {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<uint> FakeNotificationServer::closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

uint FakeNotificationServer::Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap&, int) {
  std::lock_guard lock(mutex_);
  shown_.push_back({next_, summary, body, actions});
  return next_++;
}

void FakeNotificationServer::CloseNotification(uint id) {
  std::lock_guard lock(mutex_);
  closed_.push_back(id);
}

QStringList FakeNotificationServer::GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
  vendor = QStringLiteral("Tessary tests");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("fake");
}

}  // namespace tessary::platform::notifications::testing
