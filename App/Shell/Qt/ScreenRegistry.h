// Which QML component shows each screen, and the session's other views that
// other modules build (the first-run flow, the models-required sheet, the
// search overlay, the export sheet). A module registers its component once at
// start; the screen host builds a screen with the model objects as required
// properties. A screen nobody registered shows an empty host; a layer nobody
// registered shows the shell's placeholder or nothing.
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

  // The session's other views, by name.
  static constexpr const char* kFirstRunFlow = "firstRunFlow";
  static constexpr const char* kModelsRequired = "modelsRequired";
  static constexpr const char* kSearchOverlay = "searchOverlay";
  static constexpr const char* kExportSheet = "exportSheet";
  void registerLayer(const QString& name, QUrl component);
  Q_INVOKABLE QUrl layerComponent(const QString& name) const;

 private:
  ScreenRegistry() = default;  // one instance, handed to QML by create()
  QHash<QString, QUrl> components_;
  QHash<QString, QUrl> layers_;
};

}  // namespace tessary::shell
