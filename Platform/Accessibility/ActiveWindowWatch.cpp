#include "Platform/Accessibility/ActiveWindowWatch.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

#include <X11/Xlib.h>

namespace tessary::platform::ax {

struct ActiveWindowWatch::State {
  Display* display = nullptr;
  Atom activeWindow = None;
  int wake[2] = {-1, -1};
  std::thread thread;
};

namespace {

void watchLoop(Display* display, Atom activeWindow, int wake, const std::function<void()>& changed) {
  pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    bool moved = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == activeWindow) moved = true;
    }
    if (moved) changed();
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents != 0) return;
    // A closed connection leaves nothing to watch.
    if (waits[0].revents & (POLLHUP | POLLERR)) return;
  }
}

}  // namespace

ActiveWindowWatch::ActiveWindowWatch(std::function<void()> changed) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return;
  if (::pipe(s.wake) != 0) {
    XCloseDisplay(s.display);
    s.display = nullptr;
    return;
  }
  s.activeWindow = XInternAtom(s.display, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(s.display, DefaultRootWindow(s.display), PropertyChangeMask);
  XFlush(s.display);
  // From here on only the watch's thread uses the connection.
  s.thread = std::thread(watchLoop, s.display, s.activeWindow, s.wake[0], std::move(changed));
}

ActiveWindowWatch::~ActiveWindowWatch() {
  State& s = *state_;
  if (s.thread.joinable()) {
    const char stop = 1;
    (void)!::write(s.wake[1], &stop, 1);
    s.thread.join();
  }
  for (const int fd : s.wake) {
    if (fd >= 0) ::close(fd);
  }
  if (s.display) XCloseDisplay(s.display);
}

bool ActiveWindowWatch::watching() const { return state_->thread.joinable(); }

}  // namespace tessary::platform::ax
