#include "App/Dictation/Qml/DictationPanels.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

#include "App/Dictation/Qml/DictationViewModels.h"
#include "Platform/X11/OverlayWindow.h"

namespace tessary::dictation {

namespace {

std::unique_ptr<QQuickView> makeView(const QString& file, const QVariantMap& properties, QSize size) {
  auto view = std::make_unique<QQuickView>();
  view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
  view->setColor(Qt::transparent);
  view->setFlags(view->flags() | Qt::WindowDoesNotAcceptFocus);
  if (platform::x11::hasX11Display()) platform::x11::configureOverlayWindow(*view);
  view->setInitialProperties(properties);
  view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tessary/Dictation/Qml/") + file));
  view->resize(size);
  return view;
}

}  // namespace

PillPanel::PillPanel(DictationPillViewModel& viewModel) : viewModel_(viewModel) {}
PillPanel::~PillPanel() = default;

void PillPanel::show() {
  if (!view_) view_ = makeView("DictationPill.qml", {{"viewModel", QVariant::fromValue(&viewModel_)}}, {260, 52});
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    view_->setPosition(free.center().x() - view_->width() / 2, free.bottom() + 1 - 96 - view_->height());
  }
  view_->show();
  view_->raise();
}

NotchDrawerPanel::NotchDrawerPanel(NotchDrawerModel& model) : model_(model) {}
NotchDrawerPanel::~NotchDrawerPanel() = default;

void NotchDrawerPanel::show() {
  if (!view_) {
    // Linux displays have no notch: the drawer is as wide as for a plain screen.
    model_.setNotchWidth(notchWidth(std::nullopt, std::nullopt, std::nullopt));
    view_ = makeView("NotchDrawer.qml", {{"model", QVariant::fromValue(&model_)}}, {720, 220});
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect frame = screen->geometry();
    view_->setPosition(frame.center().x() - 360, frame.top());
  }
  view_->show();
  view_->raise();
  if (platform::x11::hasX11Display()) platform::x11::setInputShape(*view_, std::vector<QRect>{});
  model_.reveal();
}

}  // namespace tessary::dictation
