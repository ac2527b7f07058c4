// Click-through overlay windows on X11, for panels that float over every
// other application (the notch panel, the dictation pill).
//
// An overlay is override-redirect: no window manager moves, constrains or
// focuses it, it shows on every desktop and over panels and full-screen
// windows. Clicks land only inside its input shape (XFixes ShapeInput); the
// rest of the window passes them to what lies below. Without a compositor an
// ARGB window's clear area is drawn black, so the visible shape is also set
// as the window's mask.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

class QScreen;
class QWindow;

namespace tessary::platform::x11 {

// Whether the application talks to an X server (also XWayland).
bool hasX11Display();

// Frameless, always on top, never focused, bypassing the window manager,
// with an alpha channel. Call before the window is first shown.
void configureOverlayWindow(QWindow& window);

// Sets where clicks land (logical px, window coordinates): none = the whole
// window, an empty list = nowhere. Does nothing without an X display.
void setInputShape(QWindow& window, const std::optional<std::vector<QRect>>& rects);

// Without a compositor: masks the window to `rects` (none: no mask; an empty
// list leaves the last mask, so a panel animating out keeps its shape). With
// one: no mask, the alpha channel does the work.
void setVisibleShape(QWindow& window, const std::optional<std::vector<QRect>>& rects);

// The input shape as the X server holds it (device px); for tests.
std::vector<QRect> readInputShape(QWindow& window);
bool isOverrideRedirect(QWindow& window);

// Whether a compositing manager owns _NET_WM_CM_S<n> for the default screen.
bool compositorRunning();

// The screen under the pointer, else the primary screen, else none.
QScreen* screenForOverlay();

// The pointer position in global logical coordinates.
QPoint pointerPosition();

}  // namespace tessary::platform::x11
