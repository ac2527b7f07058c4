// While one exists, SIGINT and SIGTERM no longer end the process: they call
// `onSignal` (once per signal, from a watcher thread, never from the signal
// handler itself), so a verb can stop its work and still clean up. The
// earlier handlers come back when it is destroyed.
#pragma once

#include <functional>
#include <thread>

namespace tessary::headless {

class SignalCancellation {
 public:
  explicit SignalCancellation(std::function<void()> onSignal);
  ~SignalCancellation();
  SignalCancellation(const SignalCancellation&) = delete;
  SignalCancellation& operator=(const SignalCancellation&) = delete;

 private:
  std::function<void()> onSignal_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace tessary::headless
