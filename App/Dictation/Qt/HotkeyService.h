// The global hotkeys in the Qt event loop: the grabber's X connection is
// watched by a socket notifier, and each grabbed chord's edges reach the
// hotkey manager on the main thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include "App/Dictation/HotkeyManager.h"

namespace tessary::dictation {

class HotkeyService : public QObject {
  Q_OBJECT

 public:
  explicit HotkeyService(QObject* parent = nullptr);

  HotkeyManager& manager() { return manager_; }
  // Grabs the chords (the preferences' where set); returns how many are active.
  int start(const HotkeyChords& chords);

 private:
  void dispatch();

  platform::keys::HotkeyGrabber grabber_;
  HotkeyManager manager_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tessary::dictation
