#include "LiteRTRuntime/Gemma/SerialWorker.h"

#include <c10/core/InferenceMode.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tessary::litert::gemma {

struct SerialWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::thread::id threadId;
  std::thread thread;

  static void loop(std::shared_ptr<State> state) {
    // Inference only: no autograd bookkeeping on the model's tensors.
    c10::InferenceMode inference;
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty()) return;
        job = std::move(state->jobs.front());
        state->jobs.pop_front();
      }
      try {
        job();
      } catch (...) {
        // A posted job has nobody to report to; the jobs catch what matters.
      }
    }
  }
};

SerialWorker::SerialWorker() : state_(std::make_shared<State>()) {
  std::lock_guard lock(state_->mutex);
  state_->thread = std::thread(&State::loop, state_);
  state_->threadId = state_->thread.get_id();
}

SerialWorker::~SerialWorker() {
  std::thread thread;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    thread = std::move(state_->thread);
  }
  state_->wake.notify_all();
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();  // released from its own job: the loop ends on its own
  } else if (thread.joinable()) {
    thread.join();
  }
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_all();
}

void SerialWorker::run(const std::function<void()>& job) {
  if (isCurrentThread()) {
    job();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::exception_ptr failure;
  post([&] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(doneMutex);
      done = true;
    }
    doneChanged.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

bool SerialWorker::isCurrentThread() const {
  std::lock_guard lock(state_->mutex);
  return state_->threadId == std::this_thread::get_id();
}

void SerialWorker::drain() {
  run([] {});
}

}  // namespace tessary::litert::gemma
