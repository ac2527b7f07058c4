// Resumes a main-thread coroutine once the main loop has handled the events
// queued before it: pieces posted by pool work arrive before the coroutine
// goes on.
#pragma once

#include <qcoro/qcorotask.h>

namespace tessary::lifecycle {

QCoro::Task<> afterQueuedEvents();

}  // namespace tessary::lifecycle
