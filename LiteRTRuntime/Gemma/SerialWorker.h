// One thread that runs jobs one after another in submission order: every
// runtime call goes through it, so the model never sees two calls at once.
// The thread's state is shared with the thread itself, so the worker may be
// released from one of its own jobs without joining itself.
#pragma once

#include <functional>
#include <memory>

namespace tessary::litert::gemma {

class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();  // runs what is queued, then stops
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);
  // Runs `job` on the worker and waits for it; inline when already on it.
  void run(const std::function<void()>& job);
  bool isCurrentThread() const;
  // Returns once every job posted before the call has run.
  void drain();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessary::litert::gemma
