#include "Platform/X11/OverlayWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace tessary::platform::x11 {

namespace {

Display* display() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

}  // namespace

bool hasX11Display() { return display() != nullptr; }

void configureOverlayWindow(QWindow& window) {
  window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::X11BypassWindowManagerHint);
  QSurfaceFormat format = window.format();
  format.setAlphaBufferSize(8);
  window.setFormat(format);
}

void setInputShape(QWindow& window, const std::optional<std::vector<QRect>>& rects) {
  Display* dpy = display();
  if (!dpy) return;
  auto id = static_cast<::Window>(window.winId());
  if (!rects) {
    XFixesSetWindowShapeRegion(dpy, id, ShapeInput, 0, 0, None);
  } else {
    const double scale = window.devicePixelRatio();
    std::vector<XRectangle> xrects;
    for (const auto& rect : *rects) {
      QRect device(QPoint(qRound(rect.x() * scale), qRound(rect.y() * scale)),
                   QPoint(qRound((rect.x() + rect.width()) * scale) - 1, qRound((rect.y() + rect.height()) * scale) - 1));
      if (device.isEmpty()) continue;
      xrects.push_back({static_cast<short>(device.x()), static_cast<short>(device.y()),
                        static_cast<unsigned short>(device.width()), static_cast<unsigned short>(device.height())});
    }
    XserverRegion region = XFixesCreateRegion(dpy, xrects.data(), static_cast<int>(xrects.size()));
    XFixesSetWindowShapeRegion(dpy, id, ShapeInput, 0, 0, region);
    XFixesDestroyRegion(dpy, region);
  }
  XFlush(dpy);
}

void setVisibleShape(QWindow& window, const std::optional<std::vector<QRect>>& rects) {
  if (!hasX11Display() || compositorRunning() || !rects) {
    window.setMask(QRegion());
    return;
  }
  if (rects->empty()) return;
  QRegion region;
  for (const auto& rect : *rects) region += rect;
  window.setMask(region);
}

std::vector<QRect> readInputShape(QWindow& window) {
  std::vector<QRect> rects;
  Display* dpy = display();
  if (!dpy) return rects;
  int count = 0;
  int ordering = 0;
  XRectangle* shape = XShapeGetRectangles(dpy, static_cast<::Window>(window.winId()), ShapeInput, &count, &ordering);
  for (int i = 0; i < count; ++i) rects.emplace_back(shape[i].x, shape[i].y, shape[i].width, shape[i].height);
  if (shape) XFree(shape);
  return rects;
}

bool isOverrideRedirect(QWindow& window) {
  Display* dpy = display();
  if (!dpy) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(dpy, static_cast<::Window>(window.winId()), &attributes)) return false;
  return attributes.override_redirect;
}

bool compositorRunning() {
  Display* dpy = display();
  if (!dpy) return false;
  auto name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
  Atom atom = XInternAtom(dpy, name.c_str(), False);
  return XGetSelectionOwner(dpy, atom) != None;
}

QScreen* screenForOverlay() {
  if (auto* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
  return QGuiApplication::primaryScreen();
}

QPoint pointerPosition() { return QCursor::pos(); }

}  // namespace tessary::platform::x11
