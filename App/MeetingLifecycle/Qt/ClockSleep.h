// A main-thread coroutine's sleep on the injectable clock: the wait runs on
// Core's pool, so tests move time with a manual clock. A stop request ends
// the sleep early.
#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <stop_token>

#include "Core/Runtime/Clock.h"

namespace tessary::lifecycle {

// True when the full duration passed; false when stopped first.
QCoro::Task<bool> sleepOnClock(std::shared_ptr<Clock> clock, ClockKind kind, std::chrono::nanoseconds duration,
                               std::stop_token stop);

}  // namespace tessary::lifecycle
