#include "Platform/Calendar/VdirWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace tessary::platform {

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
}

VdirWatcher::VdirWatcher(fs::path root, std::function<void()> onChange, std::chrono::milliseconds quiet)
    : root_(std::move(root)), onChange_(std::move(onChange)), quiet_(quiet) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_ < 0 || wake_ < 0) return;
  watchTree();
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

VdirWatcher::~VdirWatcher() {
  if (thread_.joinable()) {
    thread_.request_stop();
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (wake_ >= 0) ::close(wake_);
}

// Adding a watch twice returns the same descriptor, so the tree is simply
// walked again after every burst. The root's parent is watched too, so that
// a root created later is noticed.
void VdirWatcher::watchTree() {
  std::error_code error;
  if (root_.has_parent_path())
    parentWatch_ =
        inotify_add_watch(inotify_, root_.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_ATTRIB);
  if (!fs::is_directory(root_, error)) return;
  inotify_add_watch(inotify_, root_.c_str(), kMask);
  for (fs::directory_iterator top(root_, error), end; !error && top != end; top.increment(error)) {
    if (!top->is_directory(error)) continue;
    inotify_add_watch(inotify_, top->path().c_str(), kMask);
    std::error_code inner;
    for (fs::directory_iterator it(top->path(), inner); !inner && it != end; it.increment(inner))
      if (it->is_directory(inner)) inotify_add_watch(inotify_, it->path().c_str(), kMask);
  }
}

void VdirWatcher::run(std::stop_token stop) {
  alignas(inotify_event) std::array<char, 16384> buffer;
  // Whether the events read concern the tree: in the root's parent only the
  // root's own name counts.
  const std::string rootName = root_.filename().string();
  const auto drain = [&] {
    bool relevant = false;
    ssize_t length = 0;
    while ((length = ::read(inotify_, buffer.data(), buffer.size())) > 0) {
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        if (event->wd != parentWatch_ || (event->len > 0 && rootName == event->name)) relevant = true;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return relevant;
  };
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (stop.stop_requested() || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    if (!drain()) continue;
    // Wait for the burst to end: every further event restarts the quiet time.
    while (!stop.stop_requested()) {
      pollfd more[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(more, 2, static_cast<int>(quiet_.count()));
      if (ready <= 0) break;
      if (more[1].revents & POLLIN) return;
      drain();
    }
    if (stop.stop_requested()) return;
    watchTree();
    if (onChange_) onChange_();
  }
}

}  // namespace tessary::platform
