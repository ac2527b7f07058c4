#include "Core/Runtime/Clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "Core/Runtime/Cancellation.h"

namespace tessary {

namespace {

std::chrono::nanoseconds readClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::shared_ptr<Clock>& processDefault() {
  // Never destroyed: timers still starting on the pool at exit ask for it.
  static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *clock;
}

std::mutex& processDefaultMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::chrono::nanoseconds Clock::now(ClockKind kind) const {
  return kind == ClockKind::monotonic ? monotonicNow() : continuousNow();
}

void Clock::sleepFor(ClockKind kind, std::chrono::nanoseconds duration) { sleepUntil(kind, now(kind) + duration); }

const TaskLocal<std::shared_ptr<Clock>>& Clock::override() {
  static const TaskLocal<std::shared_ptr<Clock>> local;
  return local;
}

std::shared_ptr<Clock> Clock::current() {
  if (auto bound = override().get(); bound && *bound) return *bound;
  std::lock_guard lock(processDefaultMutex());
  return processDefault();
}

void Clock::setProcessDefault(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(processDefaultMutex());
  processDefault() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// MARK: SystemClock

std::chrono::nanoseconds SystemClock::monotonicNow() const { return readClock(CLOCK_MONOTONIC); }

std::chrono::nanoseconds SystemClock::continuousNow() const { return readClock(CLOCK_BOOTTIME); }

Date SystemClock::wallNow() const { return Date::fromSystemClock(std::chrono::system_clock::now()); }

void SystemClock::sleepUntil(ClockKind kind, std::chrono::nanoseconds deadline) {
  // Waits run on the steady clock, which stops during suspend; waiting in
  // slices and re-reading the chosen time line keeps continuous deadlines
  // honest across a suspend.
  constexpr std::chrono::nanoseconds kSlice = std::chrono::seconds(1);
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  for (;;) {
    checkCancellation();
    auto remaining = deadline - now(kind);
    if (remaining <= std::chrono::nanoseconds::zero()) return;
    waitCancellableFor(never, lock, std::min(remaining, kSlice), [] { return false; });
  }
}

// MARK: ManualClock

ManualClock::ManualClock(Date start) : start_(start) {}

std::chrono::nanoseconds ManualClock::monotonicNow() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::nanoseconds ManualClock::continuousNow() const { return monotonicNow(); }

Date ManualClock::wallNow() const {
  std::lock_guard lock(mutex_);
  return start_.adding(std::chrono::duration<double>(now_).count());
}

void ManualClock::sleepUntil(ClockKind, std::chrono::nanoseconds deadline) {
  std::unique_lock lock(mutex_);
  ++sleepers_;
  changed_.notify_all();
  try {
    waitCancellable(changed_, lock, [&] { return now_ >= deadline; });
  } catch (...) {
    --sleepers_;
    changed_.notify_all();
    throw;
  }
  --sleepers_;
  changed_.notify_all();
}

void ManualClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  now_ += by;
  changed_.notify_all();
}

std::size_t ManualClock::sleeperCount() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool ManualClock::waitForSleepers(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

}  // namespace tessary
