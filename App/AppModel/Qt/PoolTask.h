// Blocking library work (index reads, file erasure) runs on Core's pool and
// is awaited from a main-thread coroutine; the coroutine resumes on the main
// thread. A throw in the work is rethrown at the await. Make the task in its
// own statement and then await it: g++ 12 destroys a capturing lambda that is
// a temporary inside a co_await expression twice.
#pragma once

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "Core/Runtime/ThreadPool.h"

namespace tessary::app {

namespace detail {
template <class T>
struct PoolOutcome {
  std::optional<T> value;
  std::exception_ptr error;
};
template <>
struct PoolOutcome<void> {
  std::exception_ptr error;
};
}  // namespace detail

template <class F, class T = std::invoke_result_t<F>>
QCoro::Task<T> onPool(F work) {
  using Outcome = detail::PoolOutcome<T>;
  auto promise = std::make_shared<QPromise<std::shared_ptr<Outcome>>>();
  QFuture<std::shared_ptr<Outcome>> future = promise->future();
  promise->start();
  ThreadPool::shared().post([promise, work = std::move(work)]() mutable {
    auto outcome = std::make_shared<Outcome>();
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        outcome->value.emplace(work());
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
    promise->addResult(outcome);
    promise->finish();
  });
  const std::shared_ptr<Outcome> outcome = co_await future;
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

// Whether the caller runs on the application's main (GUI) thread.
bool isMainThread();
// Runs `work` on the main thread and waits for it; runs it at once when
// already there.
void runOnMainThread(const std::function<void()>& work);

}  // namespace tessary::app
