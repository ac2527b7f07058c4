#include "App/Shell/Qt/RoutesModel.h"

#include <QJSEngine>

#include "App/MeetingLifecycle/AppRoutes.h"

namespace tessary::shell {

using lifecycle::AppRoutes;

RoutesModel::RoutesModel() { observer_ = AppRoutes::shared().observe([this] { Q_EMIT changed(); }); }

RoutesModel::~RoutesModel() { AppRoutes::shared().removeObserver(observer_); }

RoutesModel* RoutesModel::create(QQmlEngine*, QJSEngine*) {
  static RoutesModel* model = new RoutesModel();
  QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
  return model;
}

qint64 RoutesModel::searchFocusRequests() const { return AppRoutes::shared().searchFocusRequests(); }

QString RoutesModel::unresolved() const {
  const auto& text = AppRoutes::shared().unresolved();
  return text ? QString::fromStdString(*text) : QString();
}

bool RoutesModel::hasUnresolved() const { return AppRoutes::shared().unresolved().has_value(); }

void RoutesModel::requestSearchFocus() { AppRoutes::shared().requestSearchFocus(); }

void RoutesModel::clearUnresolved() { AppRoutes::shared().setUnresolved(std::nullopt); }

}  // namespace tessary::shell
