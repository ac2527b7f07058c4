// The system's reduce-motion and reduce-transparency flags, followed live.
// Each monitor publishes `isOn` and tells its observers only when the flag
// really changed. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "App/Dictation/ChangeObservers.h"

namespace tessary {

// Where a flag comes from: a read of its current value and a notification
// that some display option may have changed (delivered on the main thread).
class DisplayOptionSource {
 public:
  virtual ~DisplayOptionSource() = default;
  virtual bool read() = 0;
  [[nodiscard]] virtual ChangeObservers::Token observeChanges(std::function<void()> changed) = 0;
};

class DisplayOptionMonitor {
 public:
  explicit DisplayOptionMonitor(std::shared_ptr<DisplayOptionSource> source);
  virtual ~DisplayOptionMonitor() = default;
  DisplayOptionMonitor(const DisplayOptionMonitor&) = delete;
  DisplayOptionMonitor& operator=(const DisplayOptionMonitor&) = delete;

  bool isOn() const { return isOn_; }
  [[nodiscard]] ChangeObservers::Token observe(std::function<void()> callback) {
    return observers_.add(std::move(callback));
  }

 private:
  void sourceChanged();

  std::shared_ptr<DisplayOptionSource> source_;
  bool isOn_ = false;
  ChangeObservers observers_;
  ChangeObservers::Token registration_;
};

class ReduceMotionMonitor final : public DisplayOptionMonitor {
 public:
  using DisplayOptionMonitor::DisplayOptionMonitor;
  // Created on first use over the desktop's GSettings ("enable-animations"
  // off means reduce motion).
  static ReduceMotionMonitor& shared();
};

class ReduceTransparencyMonitor final : public DisplayOptionMonitor {
 public:
  using DisplayOptionMonitor::DisplayOptionMonitor;
  // Created on first use over the desktop's GSettings ("high-contrast").
  static ReduceTransparencyMonitor& shared();
};

}  // namespace tessary
