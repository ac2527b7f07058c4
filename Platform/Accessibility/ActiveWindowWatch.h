// Follows the window manager's active window (the root window's
// _NET_ACTIVE_WINDOW property) on a thread of its own, over a display
// connection of its own. Without a display it watches nothing.
#pragma once

#include <functional>
#include <memory>

namespace tessary::platform::ax {

class ActiveWindowWatch {
 public:
  // `changed` runs on the watch's thread after every change of the active window.
  explicit ActiveWindowWatch(std::function<void()> changed);
  ~ActiveWindowWatch();
  ActiveWindowWatch(const ActiveWindowWatch&) = delete;
  ActiveWindowWatch& operator=(const ActiveWindowWatch&) = delete;

  bool watching() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessary::platform::ax
