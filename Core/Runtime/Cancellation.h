// Cancellation is the stop token of the current task. Every blocking wait in
// Core wakes when it is requested and throws `TessaryError::cancelled()`, so a
// cancelled task never stays stuck in a wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <stop_token>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/TaskContext.h"

namespace tessary {

inline std::stop_token currentStopToken() { return TaskContext::current().stopToken(); }

inline bool isCancelled() { return currentStopToken().stop_requested(); }

inline void checkCancellation() {
  if (isCancelled()) throw TessaryError::cancelled();
}

// Waits until `pred` holds; throws `TessaryError::cancelled()` when the current
// task is cancelled first. `lock` must hold the mutex that guards `pred`'s state.
template <class Lock, class Pred>
void waitCancellable(std::condition_variable_any& cv, Lock& lock, Pred pred) {
  if (!cv.wait(lock, currentStopToken(), std::move(pred))) throw TessaryError::cancelled();
}

// As `waitCancellable`, bounded by a steady-clock deadline. Returns whether
// `pred` holds (false on time-out).
template <class Lock, class Rep, class Period, class Pred>
bool waitCancellableFor(std::condition_variable_any& cv, Lock& lock, std::chrono::duration<Rep, Period> timeout,
                        Pred pred) {
  auto token = currentStopToken();
  bool ok = cv.wait_for(lock, token, timeout, pred);
  if (!ok && token.stop_requested()) throw TessaryError::cancelled();
  return ok;
}

}  // namespace tessary
