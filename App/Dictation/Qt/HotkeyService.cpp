#include "App/Dictation/Qt/HotkeyService.h"

namespace tessary::dictation {

HotkeyService::HotkeyService(QObject* parent) : QObject(parent) {}

int HotkeyService::start(const HotkeyChords& chords) {
  const int active = manager_.start(grabber_, chords);
  if (grabber_.fileDescriptor() >= 0 && !notifier_) {
    notifier_ = std::make_unique<QSocketNotifier>(grabber_.fileDescriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { dispatch(); });
  }
  dispatch();
  return active;
}

void HotkeyService::dispatch() {
  grabber_.dispatch([this](const platform::keys::HotkeyEvent& event) { manager_.handle(event); });
}

}  // namespace tessary::dictation
