// Watches for one key being pressed anywhere on the X display, through the
// RECORD extension: it only observes (no grab), so the focused application
// still gets the key. Under Wayland, or without the extension, it does not
// start. The handler runs on the recorder's own thread.
#pragma once

#include <functional>
#include <memory>

namespace tessary::platform::keys {

class KeyPressRecorder {
 public:
  // The X server's time of the press, in milliseconds.
  using Handler = std::function<void(unsigned long serverTime)>;

  KeyPressRecorder();
  ~KeyPressRecorder();
  KeyPressRecorder(const KeyPressRecorder&) = delete;
  KeyPressRecorder& operator=(const KeyPressRecorder&) = delete;

  // Starts observing presses of `keysym`; false when the display cannot be
  // recorded (no X display, no RECORD extension, no such key).
  bool start(unsigned long keysym, Handler onPress);
  void stop();
  bool running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessary::platform::keys
