// A notification service of our own on the session bus, serving on a thread of
// its own so that blocking calls from the centre under test get answered.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <mutex>
#include <vector>

namespace tessary::platform::notifications::testing {

struct Shown {
  uint id = 0;
  QString summary;
  QString body;
  QStringList actions;
};

class FakeNotificationServer final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  FakeNotificationServer();
  ~FakeNotificationServer() override;

  // Emits a signal from the service's own connection.
  void emitActionInvoked(uint id, const QString& action);
  std::vector<Shown> shown();
  std::vector<uint> closed();

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesID, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
  void CloseNotification(uint id);
  QStringList GetCapabilities();
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 private:
  QThread thread_;
  QDBusConnection connection_;
  std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<uint> closed_;
  uint next_ = 1;
};

}  // namespace tessary::platform::notifications::testing
