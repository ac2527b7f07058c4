#include "App/DiagnosticCommands/Support/SignalCancellation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace tessary::headless {
namespace {

std::atomic<int> signalPipe{-1};
struct sigaction previousInterrupt;
struct sigaction previousTerminate;

extern "C" void forwardSignal(int number) {
  const int saved = errno;
  const int fd = signalPipe.load();
  if (fd >= 0) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

SignalCancellation::SignalCancellation(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot watch for signals");
  signalPipe.store(pipe_[1]);
  struct sigaction action {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInterrupt);
  ::sigaction(SIGTERM, &action, &previousTerminate);
  watcher_ = std::thread([this] {
    pollfd watched{pipe_[0], POLLIN, 0};
    for (;;) {
      if (::poll(&watched, 1, -1) < 0) continue;
      char byte = 0;
      const ssize_t got = ::read(pipe_[0], &byte, 1);
      if (got <= 0) continue;
      if (byte == 0) return;  // the destructor's wake-up
      if (onSignal_) onSignal_();
    }
  });
}

SignalCancellation::~SignalCancellation() {
  ::sigaction(SIGINT, &previousInterrupt, nullptr);
  ::sigaction(SIGTERM, &previousTerminate, nullptr);
  signalPipe.store(-1);
  const char stop = 0;
  [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &stop, 1);
  watcher_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

}  // namespace tessary::headless
