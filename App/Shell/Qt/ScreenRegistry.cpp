#include "App/Shell/Qt/ScreenRegistry.h"

#include <QJSEngine>

namespace tessary::shell {

ScreenRegistry& ScreenRegistry::shared() {
  static ScreenRegistry* registry = new ScreenRegistry();
  return *registry;
}

ScreenRegistry* ScreenRegistry::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
  return &shared();
}

void ScreenRegistry::registerScreen(app::Screen screen, QUrl component) {
  const std::string_view id = app::rawValue(screen);
  components_.insert(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())), std::move(component));
}

QUrl ScreenRegistry::componentFor(const QString& screenId) const { return components_.value(screenId); }

void ScreenRegistry::registerLayer(const QString& name, QUrl component) { layers_.insert(name, std::move(component)); }

QUrl ScreenRegistry::layerComponent(const QString& name) const { return layers_.value(name); }

}  // namespace tessary::shell
