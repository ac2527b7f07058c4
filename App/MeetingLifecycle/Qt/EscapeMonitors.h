// Esc for the notch panel: a filter on this application's own key events
// (each passed on untouched) and, for the other applications, the display's
// key presses observed without a grab. One press reaches the handler once,
// however many ways it came: both carry the X server's time of the press.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tessary::platform::keys {
class KeyPressRecorder;
}

namespace tessary::lifecycle {

class EscapeMonitors : public QObject {
 public:
  explicit EscapeMonitors(std::function<void()> onEscape, QObject* parent = nullptr);
  ~EscapeMonitors() override;

  // Watches the whole display; false where it cannot be observed (Wayland).
  bool startGlobal();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pressed(unsigned long long serverTime);

  std::function<void()> onEscape_;
  std::optional<unsigned long long> lastPress_;
  std::unique_ptr<platform::keys::KeyPressRecorder> recorder_;
};

}  // namespace tessary::lifecycle
