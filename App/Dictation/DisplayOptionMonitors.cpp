#include "App/Dictation/DisplayOptionMonitors.h"

#include "App/Dictation/GSettingsDisplayOption.h"

namespace tessary {

DisplayOptionMonitor::DisplayOptionMonitor(std::shared_ptr<DisplayOptionSource> source)
    : source_(std::move(source)), isOn_(source_->read()) {
  // The token is dropped with the monitor, so the callback never outlives it.
  registration_ = source_->observeChanges([this] { sourceChanged(); });
}

void DisplayOptionMonitor::sourceChanged() {
  auto now = source_->read();
  if (now == isOn_) return;
  isOn_ = now;
  observers_.notify();
}

ReduceMotionMonitor& ReduceMotionMonitor::shared() {
  static auto* monitor = new ReduceMotionMonitor(
      makeGSettingsDisplayOption("org.gnome.desktop.interface", "enable-animations", /*inverted=*/true));
  return *monitor;
}

ReduceTransparencyMonitor& ReduceTransparencyMonitor::shared() {
  static auto* monitor = new ReduceTransparencyMonitor(
      makeGSettingsDisplayOption("org.gnome.desktop.a11y.interface", "high-contrast", /*inverted=*/false));
  return *monitor;
}

}  // namespace tessary
