#include "App/NotchPanel/Qml/OverlayPanelWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "App/NotchPanel/Qt/RedesignPanelHosting.h"
#include "Core/Log/Log.h"
#include "Platform/X11/OverlayWindow.h"

namespace tessary {

namespace {

QQuickItem* createPanel(QQmlEngine& engine, const QByteArray& source, const QVariantMap& properties,
                        QQuickItem* parent) {
  QQmlComponent component(&engine);
  component.setData(source, QUrl(QStringLiteral("qrc:/tessary/notch-panel-host.qml")));
  QObject* object = component.createWithInitialProperties(properties);
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    log::line("notch", "The notch panel view couldn't be made: " + component.errorString().toStdString());
    delete object;
    return nullptr;
  }
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParentItem(parent);
  item->setParent(parent);
  return item;
}

// Clears `pointerInside` when the pointer leaves the window.
class LeaveWatcher : public QObject {
 public:
  LeaveWatcher(QQuickWindow* window, RedesignPanelHosting& host) : QObject(window), host_(&host) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Leave && host_) host_->pointerLeft();
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<RedesignPanelHosting> host_;
};

QRect toQRect(const PanelRect& rect) {
  return QRect(qRound(rect.x), qRound(rect.y), qRound(rect.width), qRound(rect.height));
}

}  // namespace

OverlayPanelWindow::OverlayPanelWindow(QQmlEngine& engine, RedesignPanelHosting& host)
    : window_(std::make_unique<QQuickWindow>()) {
  platform::x11::configureOverlayWindow(*window_);
  window_->setColor(Qt::transparent);
  window_->resize(int(kPanelWindowWidth), int(kPanelWindowHeight));
  window_->setTitle(QStringLiteral("Tessary"));
  panel_ = createPanel(engine, "import Tessary.NotchPanel\nRedesignPanel {}\n",
                       {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&host.controller())}},
                       window_->contentItem());
  if (panel_) {
    QObject::connect(panel_, SIGNAL(heightReported(double)), &host, SLOT(setIslandHeight(double)));
    QObject::connect(panel_, SIGNAL(menuRectChanged(QVariant)), &host, SLOT(setMenuRectFromView(QVariant)));
    QMetaObject::invokeMethod(panel_, "reportHeights");
  }
  new LeaveWatcher(window_.get(), host);
}

OverlayPanelWindow::~OverlayPanelWindow() = default;

void OverlayPanelWindow::moveTo(double left, double top) { window_->setPosition(qRound(left), qRound(top)); }

void OverlayPanelWindow::orderFront() {
  window_->show();
  window_->raise();
}

void OverlayPanelWindow::orderOut() { window_->hide(); }

void OverlayPanelWindow::setInputRegion(const std::optional<std::vector<PanelRect>>& rects) {
  std::optional<std::vector<QRect>> region;
  if (rects) {
    region.emplace();
    for (const auto& rect : *rects) region->push_back(toQRect(rect));
  }
  platform::x11::setInputShape(*window_, region);
  platform::x11::setVisibleShape(*window_, region);
}

std::optional<std::pair<double, double>> OverlayPanelWindow::pointerInWindow() const {
  auto local = platform::x11::pointerPosition() - window_->position();
  return std::pair<double, double>{double(local.x()), double(local.y())};
}

PanelWindowFactory overlayPanelWindowFactory(QQmlEngine& engine) {
  QPointer<QQmlEngine> engineRef(&engine);
  return [engineRef](RedesignPanelHosting& host) -> std::unique_ptr<PanelWindow> {
    if (!engineRef || !platform::x11::hasX11Display()) return nullptr;
    return std::make_unique<OverlayPanelWindow>(*engineRef, host);
  };
}

// MARK: screens

struct QtPanelScreens::Watcher : QObject {
  std::function<void()> changed;
  void watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { changed(); });
  }
};

QtPanelScreens::QtPanelScreens() : watcher_(std::make_unique<Watcher>()) {
  watcher_->changed = [this] { observers_.notify(); };
  for (auto* screen : QGuiApplication::screens()) watcher_->watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, watcher_.get(), [this](QScreen* screen) {
    watcher_->watch(screen);
    observers_.notify();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, watcher_.get(), [this] { observers_.notify(); });
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, watcher_.get(), [this] { observers_.notify(); });
}

QtPanelScreens::~QtPanelScreens() = default;

std::optional<ScreenMetrics> QtPanelScreens::panelScreen() const {
  QScreen* screen = platform::x11::screenForOverlay();
  if (!screen) return std::nullopt;
  // y-down to y-up: flip about y = 0.
  auto flip = [](const QRect& r) { return PanelRect{double(r.x()), -double(r.y() + r.height()), double(r.width()), double(r.height())}; };
  ScreenMetrics metrics;
  metrics.frame = flip(screen->geometry());
  metrics.visibleFrame = flip(screen->availableGeometry());
  return metrics;
}

ChangeObservers::Token QtPanelScreens::observeChanges(std::function<void()> changed) {
  return observers_.add(std::move(changed));
}

QQuickItem* makeStandalonePanel(QQmlEngine& engine, RedesignPanel::Mode mode, QQuickItem* parent) {
  return createPanel(engine, "import Tessary.NotchPanel\nStandalonePanel {}\n",
                     {{QStringLiteral("mode"), QString::fromUtf8(RedesignPanel::rawValue(mode).data())}}, parent);
}

}  // namespace tessary
