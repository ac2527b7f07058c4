#include "Inference/GemmaEngine/SerialWorker.h"

#include <pthread.h>

namespace tessary::inference {

SerialWorker::SerialWorker(const std::string& label) {
  thread_ = std::thread([this] { loop(); });
  // Thread names are limited to 15 bytes.
  pthread_setname_np(thread_.native_handle(), label.substr(0, 15).c_str());
}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void SerialWorker::post(std::function<void()> job) {
  TaskContext context = TaskContext::current().withStopToken({});
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back([context = std::move(context), job = std::move(job)]() mutable {
      ContextScope scope(context);
      job();
      job = nullptr;
    });
  }
  wake_.notify_all();
}

void SerialWorker::release(std::shared_ptr<void> object) {
  if (!object) return;
  post([object = std::move(object)]() mutable { object.reset(); });
}

bool SerialWorker::isCurrent() const {
  return thread_.get_id() == std::this_thread::get_id();
}

void SerialWorker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A job's failure belongs to its poster; the queue goes on.
    }
  }
}

}  // namespace tessary::inference
