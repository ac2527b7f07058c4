// The shared application routes for QML: the search-focus counter the title
// bar follows (Ctrl+K raises it) and the sentence of a route that could not
// be opened, shown by the source alert until dismissed.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tessary::shell {

class RoutesModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Routes)
  QML_SINGLETON
  Q_PROPERTY(qint64 searchFocusRequests READ searchFocusRequests NOTIFY changed)
  Q_PROPERTY(QString unresolved READ unresolved NOTIFY changed)
  Q_PROPERTY(bool hasUnresolved READ hasUnresolved NOTIFY changed)

 public:
  static RoutesModel* create(QQmlEngine*, QJSEngine*);
  ~RoutesModel() override;

  qint64 searchFocusRequests() const;
  QString unresolved() const;
  bool hasUnresolved() const;

  Q_INVOKABLE void requestSearchFocus();
  Q_INVOKABLE void clearUnresolved();

 Q_SIGNALS:
  void changed();

 private:
  RoutesModel();
  std::uint64_t observer_ = 0;
};

}  // namespace tessary::shell
