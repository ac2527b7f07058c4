#include "Core/System/MemoryPressureMonitor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace tessary {

namespace {

// The value in kB of one "Key:   value kB" line of /proc/meminfo.
std::optional<std::uint64_t> meminfoValue(std::string_view text, std::string_view key) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    std::string_view rest = line.substr(key.size() + 1);
    size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(rest.data() + digits, rest.data() + rest.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// A PSI trigger only works on the kernel's own pressure files (procfs, or a
// cgroup's memory.pressure); any other file would accept the write and then
// never report anything.
bool isPressureFile(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  return info.f_type == PROC_SUPER_MAGIC || info.f_type == CGROUP2_SUPER_MAGIC;
}

}  // namespace

MemoryPressureMonitor::MemoryPressureMonitor(Handler handler)
    : MemoryPressureMonitor(std::move(handler), Options{}) {}

MemoryPressureMonitor::MemoryPressureMonitor(Handler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  if (options_.usePressureStallTriggers) openTriggers();
  source_ = triggers_.empty() ? Source::availableMemoryPolling : Source::pressureStallTrigger;
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

MemoryPressureMonitor::~MemoryPressureMonitor() {
  stop();
  closeTriggers();
  close(wakeFd_);
}

MemoryPressureMonitor::Source MemoryPressureMonitor::source() const {
  return source_.load();
}

void MemoryPressureMonitor::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

std::optional<MemoryPressureLevel> MemoryPressureMonitor::levelFromMeminfo(std::string_view meminfo,
                                                                           double warningFraction,
                                                                           double criticalFraction) {
  auto total = meminfoValue(meminfo, "MemTotal");
  auto available = meminfoValue(meminfo, "MemAvailable");
  if (!total || !available || *total == 0) return std::nullopt;
  double fraction = static_cast<double>(*available) / static_cast<double>(*total);
  if (fraction < criticalFraction) return MemoryPressureLevel::critical;
  if (fraction < warningFraction) return MemoryPressureLevel::warning;
  return std::nullopt;
}

int MemoryPressureMonitor::openTrigger(const std::filesystem::path& path,
                                       const std::vector<std::string>& candidates) {
  for (const std::string& trigger : candidates) {
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!isPressureFile(fd)) {
      close(fd);
      return -1;
    }
    // The kernel reads the trigger as a C string, terminator included.
    if (write(fd, trigger.c_str(), trigger.size() + 1) >= 0) return fd;
    close(fd);
  }
  return -1;
}

void MemoryPressureMonitor::openTriggers() {
  int warningFd = openTrigger(options_.pressurePath, options_.warningTriggers);
  if (warningFd < 0) return;
  triggers_.push_back({warningFd, MemoryPressureLevel::warning});
  // Without a critical trigger every stall is reported as a warning.
  int criticalFd = openTrigger(options_.pressurePath, options_.criticalTriggers);
  if (criticalFd >= 0) triggers_.push_back({criticalFd, MemoryPressureLevel::critical});
}

void MemoryPressureMonitor::closeTriggers() {
  for (const Trigger& trigger : triggers_) close(trigger.fd);
  triggers_.clear();
}

void MemoryPressureMonitor::run(std::stop_token stop) {
  std::stop_callback wake(stop, [this] {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
  });
  if (!triggers_.empty()) {
    if (watchTriggers(stop)) return;
    closeTriggers();
    source_ = Source::availableMemoryPolling;
  }
  pollAvailableMemory(stop);
}

// Returns true when stopped, false when the triggers failed and polling must
// take over.
bool MemoryPressureMonitor::watchTriggers(std::stop_token stop) {
  std::vector<pollfd> fds;
  for (const Trigger& trigger : triggers_) fds.push_back({trigger.fd, POLLPRI, 0});
  fds.push_back({wakeFd_, POLLIN, 0});
  while (!stop.stop_requested()) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (stop.stop_requested()) return true;
    std::optional<MemoryPressureLevel> fired;
    for (size_t i = 0; i < triggers_.size(); ++i) {
      short events = fds[i].revents;
      if (events & (POLLERR | POLLHUP | POLLNVAL)) return false;
      if ((events & POLLPRI) && (!fired || triggers_[i].level == MemoryPressureLevel::critical)) {
        fired = triggers_[i].level;
      }
    }
    if (fired) notify(*fired);
  }
  return true;
}

void MemoryPressureMonitor::pollAvailableMemory(std::stop_token stop) {
  std::optional<MemoryPressureLevel> last;
  do {
    std::optional<MemoryPressureLevel> level;
    std::ifstream file(options_.meminfoPath);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      level =
          levelFromMeminfo(text.str(), options_.warningAvailableFraction, options_.criticalAvailableFraction);
    }
    // Report each change to a pressure level once, not every poll.
    if (level && level != last) notify(*level);
    last = level;
  } while (!waitForStop(stop, options_.pollInterval));
}

bool MemoryPressureMonitor::waitForStop(std::stop_token stop, std::chrono::milliseconds interval) {
  pollfd wake{wakeFd_, POLLIN, 0};
  int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(interval.count(), 1));
  while (!stop.stop_requested()) {
    int ready = poll(&wake, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    break;
  }
  return stop.stop_requested();
}

void MemoryPressureMonitor::notify(MemoryPressureLevel level) {
  // A throwing handler must not end monitoring (nor the process, on this thread).
  try {
    handler_(level);
  } catch (...) {
  }
}

}  // namespace tessary
