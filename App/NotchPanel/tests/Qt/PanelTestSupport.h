// A main loop the tests turn by hand, on a manual clock, and a panel window
// and screens that record what the host does.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "App/NotchPanel/PanelScheduler.h"
#include "App/NotchPanel/Qt/PanelWindow.h"
#include "Core/Runtime/Clock.h"

namespace tessary::testing {

// A manual clock whose wall time can also jump on its own.
class JumpingClock final : public Clock {
 public:
  std::chrono::nanoseconds monotonicNow() const override { return now; }
  std::chrono::nanoseconds continuousNow() const override { return now; }
  Date wallNow() const override { return Date::fromReferenceSeconds(std::chrono::duration<double>(now).count() + wallOffset); }
  void sleepUntil(ClockKind, std::chrono::nanoseconds) override {}
  std::chrono::nanoseconds now{std::chrono::seconds(1000)};
  double wallOffset = 0;
};

class ManualScheduler final : public PanelScheduler {
 public:
  explicit ManualScheduler(std::shared_ptr<JumpingClock> clock) : clock_(std::move(clock)) {}

  void post(std::function<void()> work) override { posted_.push_back(std::move(work)); }

  Handle schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
    auto cancelled = std::make_shared<bool>(false);
    timers_.push_back({clock_->now + delay, nextSeq_++, std::move(work), cancelled});
    return Handle(nullptr, [cancelled](void*) { *cancelled = true; });
  }

  // One turn: the work posted so far (not what it posts in turn).
  void turn() {
    auto batch = std::move(posted_);
    posted_.clear();
    for (auto& work : batch) work();
  }
  void settle() {
    while (!posted_.empty()) turn();
  }
  // Moves time on, running due timers in order, each followed by the turns it causes.
  void advance(std::chrono::nanoseconds by, bool runTurns = true) {
    auto target = clock_->now + by;
    if (runTurns) settle();
    for (;;) {
      auto next = nextDue(target);
      if (!next) break;
      clock_->now = std::max(clock_->now, next->due);
      fire(*next);
      if (runTurns) settle();
    }
    clock_->now = target;
    if (runTurns) settle();
  }
  // Runs the earliest pending timer now, whatever its due time (an early wake).
  bool fireEarliestNow() {
    auto next = nextDue(std::chrono::nanoseconds::max());
    if (!next) return false;
    fire(*next);
    settle();
    return true;
  }
  std::size_t pendingTimers() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !*t.cancelled; });
  }
  std::size_t postedCount() const { return posted_.size(); }

 private:
  struct Timer {
    std::chrono::nanoseconds due;
    std::uint64_t seq;
    std::function<void()> work;
    std::shared_ptr<bool> cancelled;
  };
  std::optional<Timer> nextDue(std::chrono::nanoseconds limit) {
    std::erase_if(timers_, [](const Timer& t) { return *t.cancelled; });
    auto it = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == timers_.end() || it->due > limit) return std::nullopt;
    Timer timer = *it;
    timers_.erase(it);
    return timer;
  }
  void fire(Timer& timer) {
    if (!*timer.cancelled) timer.work();
  }

  std::shared_ptr<JumpingClock> clock_;
  std::vector<std::function<void()>> posted_;
  std::vector<Timer> timers_;
  std::uint64_t nextSeq_ = 0;
};

struct WindowLog {
  int created = 0;
  int orderedFront = 0;
  int orderedOut = 0;
  bool onScreen = false;
  std::optional<std::pair<double, double>> position;
  std::vector<std::optional<std::vector<PanelRect>>> regions;
  std::optional<std::pair<double, double>> pointer;
};

class FakeWindow final : public PanelWindow {
 public:
  explicit FakeWindow(std::shared_ptr<WindowLog> log) : log_(std::move(log)) { ++log_->created; }
  void moveTo(double left, double top) override { log_->position = {left, top}; }
  void orderFront() override {
    ++log_->orderedFront;
    log_->onScreen = true;
  }
  void orderOut() override {
    ++log_->orderedOut;
    log_->onScreen = false;
  }
  void setInputRegion(const std::optional<std::vector<PanelRect>>& rects) override { log_->regions.push_back(rects); }
  std::optional<std::pair<double, double>> pointerInWindow() const override { return log_->pointer; }

 private:
  std::shared_ptr<WindowLog> log_;
};

class FakeScreens final : public PanelScreens {
 public:
  std::optional<ScreenMetrics> screen;
  ChangeObservers observers;
  std::optional<ScreenMetrics> panelScreen() const override { return screen; }
  ChangeObservers::Token observeChanges(std::function<void()> changed) override {
    return observers.add(std::move(changed));
  }
  // A 1600 × 1000 screen at `left`, its top at y-down 0, with a 30 px top panel.
  static ScreenMetrics flat(double left = 0, double width = 1600) {
    ScreenMetrics s;
    s.frame = {left, -1000, width, 1000};
    s.visibleFrame = {left, -1000, width, 970};
    return s;
  }
};

}  // namespace tessary::testing
