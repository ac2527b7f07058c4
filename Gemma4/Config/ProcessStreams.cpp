#include "Gemma4/Config/ProcessStreams.h"

#include <unistd.h>

#include <cerrno>

namespace tessary::gemma4 {
namespace {

void writeAll(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report a failing standard stream
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void writeToStandardOutput(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
}
void writeToStandardError(std::string_view text) {
  writeAll(STDERR_FILENO, text);
}

}  // namespace tessary::gemma4
