#include "App/Shell/Qt/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace tessary::shell {

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

bool showItems(const QStringList& uris) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool revealInFileManager(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& item) {
  if (item && showItems({QUrl::fromLocalFile(pathText(*item)).toString()})) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(pathText(folder)));
}

}  // namespace tessary::shell
