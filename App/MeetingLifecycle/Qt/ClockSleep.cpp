#include "App/MeetingLifecycle/Qt/ClockSleep.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "Core/Base/TessaryError.h"
#include "Core/Runtime/TaskContext.h"

namespace tessary::lifecycle {

QCoro::Task<bool> sleepOnClock(std::shared_ptr<Clock> clock, ClockKind kind, std::chrono::nanoseconds duration,
                               std::stop_token stop) {
  if (stop.stop_requested()) co_return false;
  auto sleep = app::onPool([clock, kind, duration, stop] {
    ContextScope scope(TaskContext::current().withStopToken(stop));
    try {
      clock->sleepFor(kind, duration);
      return true;
    } catch (const TessaryError&) {
      return false;
    }
  });
  const bool slept = co_await std::move(sleep);
  co_return slept && !stop.stop_requested();
}

}  // namespace tessary::lifecycle
