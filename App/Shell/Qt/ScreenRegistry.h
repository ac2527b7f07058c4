// Which QML component shows each screen. A screen module registers its page
// once at start; the screen host builds it with the model objects as required
// properties. A screen nobody registered shows an empty host.
#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel/Model/Screen.h"

class QQmlEngine;
class QJSEngine;

namespace tessary::shell {

class ScreenRegistry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static ScreenRegistry& shared();
  static ScreenRegistry* create(QQmlEngine*, QJSEngine*);

  void registerScreen(app::Screen screen, QUrl component);
  // The component for a screen's raw value; empty when none is registered.
  Q_INVOKABLE QUrl componentFor(const QString& screenId) const;

 private:
  ScreenRegistry() = default;  // one instance, handed to QML by create()
  QHash<QString, QUrl> components_;
};

}  // namespace tessary::shell
