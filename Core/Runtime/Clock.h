// Time, injectable. Library code asks `Clock::current()` for the time and for
// sleeps, so tests drive deadlines, watchdogs and idle timers with a
// `ManualClock` instead of sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "Core/Base/Date.h"
#include "Core/Runtime/TaskContext.h"

namespace tessary {

enum class ClockKind {
  monotonic,   // stops while the machine sleeps
  continuous,  // counts on through sleep (CLOCK_BOOTTIME)
};

class Clock {
 public:
  virtual ~Clock() = default;

  virtual std::chrono::nanoseconds monotonicNow() const = 0;
  virtual std::chrono::nanoseconds continuousNow() const = 0;
  virtual Date wallNow() const = 0;
  std::chrono::nanoseconds now(ClockKind kind) const;

  // Sleeps until `deadline` on the given time line. Throws
  // `TessaryError::cancelled()` when the sleeping task is cancelled.
  virtual void sleepUntil(ClockKind kind, std::chrono::nanoseconds deadline) = 0;
  void sleepFor(ClockKind kind, std::chrono::nanoseconds duration);

  // The clock of the current task: a test override bound with `withClock`,
  // else the process default (the system clock unless replaced).
  static std::shared_ptr<Clock> current();
  static void setProcessDefault(std::shared_ptr<Clock> clock);

  // Runs `body` (and the work it spawns) with `clock` as the current clock.
  template <class F>
  static decltype(auto) withClock(std::shared_ptr<Clock> clock, F&& body) {
    return override().withValue(std::move(clock), std::forward<F>(body));
  }

 private:
  static const TaskLocal<std::shared_ptr<Clock>>& override();
};

class SystemClock final : public Clock {
 public:
  std::chrono::nanoseconds monotonicNow() const override;
  std::chrono::nanoseconds continuousNow() const override;
  Date wallNow() const override;
  void sleepUntil(ClockKind kind, std::chrono::nanoseconds deadline) override;
};

// A clock that moves only when a test advances it. Both time lines move
// together; the wall clock starts at `start`.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = Date::fromReferenceSeconds(0));

  std::chrono::nanoseconds monotonicNow() const override;
  std::chrono::nanoseconds continuousNow() const override;
  Date wallNow() const override;
  void sleepUntil(ClockKind kind, std::chrono::nanoseconds deadline) override;

  // Moves time on and wakes every sleeper whose deadline has come.
  void advance(std::chrono::nanoseconds by);
  std::size_t sleeperCount() const;
  // Blocks (for real, up to `timeout`) until at least `count` tasks sleep on
  // this clock. Returns false on time-out so a test fails instead of hanging.
  bool waitForSleepers(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  std::chrono::nanoseconds now_{0};
  Date start_;
  std::size_t sleepers_ = 0;
};

}  // namespace tessary
