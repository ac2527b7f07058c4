#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace tessary::headless {

struct OutputCapture::State {
  mutable std::mutex mutex;
  std::string out;
  std::string err;
};

namespace {

std::atomic<OutputCapture::State*> activeCapture{nullptr};

}  // namespace

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void writeOut(std::string_view text) {
  if (auto* capture = activeCapture.load()) {
    std::lock_guard lock(capture->mutex);
    capture->out.append(text);
    return;
  }
  writeAll(STDOUT_FILENO, text);
}

void writeErr(std::string_view text) {
  if (auto* capture = activeCapture.load()) {
    std::lock_guard lock(capture->mutex);
    capture->err.append(text);
    return;
  }
  writeAll(STDERR_FILENO, text);
}

OutputCapture::OutputCapture() : state_(new State) { activeCapture.store(state_); }

OutputCapture::~OutputCapture() {
  activeCapture.store(nullptr);
  delete state_;
}

std::string OutputCapture::out() const {
  std::lock_guard lock(state_->mutex);
  return state_->out;
}

std::string OutputCapture::err() const {
  std::lock_guard lock(state_->mutex);
  return state_->err;
}

}  // namespace tessary::headless
