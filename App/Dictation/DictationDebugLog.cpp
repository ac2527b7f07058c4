#include "App/Dictation/DictationDebugLog.h"

#include "App/Shell/Rules/SupportPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

namespace tessary::dictation {
namespace {

void appendToFile(const std::filesystem::path& path, const std::string& bytes) {
  try {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::error_code ignored;
      std::filesystem::create_directories(path.parent_path(), ignored);
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  } catch (...) {
    // The trace never fails its caller.
  }
}

// One writer thread keeps the appends in call order off the caller's thread.
class Writer {
 public:
  void enqueue(std::filesystem::path path, std::string line) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      std::thread([this] { run(); }).detach();
      started_ = true;
    }
    queue_.emplace_back(std::move(path), std::move(line));
    ++queued_;
    changed_.notify_all();
  }

  void flush() {
    std::unique_lock lock(mutex_);
    const auto target = queued_;
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return written_ >= target; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !queue_.empty(); });
      auto [path, line] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      appendToFile(path, line);
      lock.lock();
      ++written_;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::filesystem::path, std::string>> queue_;
  bool started_ = false;
  unsigned long long queued_ = 0;
  unsigned long long written_ = 0;
};

Writer& writer() {
  // Never destroyed: lines may still be logged while the process exits.
  static auto* instance = new Writer;
  return *instance;
}

}  // namespace

std::filesystem::path dictationDebugLogPath() { return shell::appSupportDirectory() / "dictation-debug.log"; }

std::string dictationDebugLine(std::string_view message, double unixSeconds) {
  const auto seconds = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000", &utc);
  std::string line = "[";
  line += stamp;
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

void dictationDebugLog(std::string_view message) {
  const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto line = dictationDebugLine(message, now);
  std::fwrite(line.data(), 1, line.size(), stderr);
  // The file is found now, on the caller's thread; a test without a support
  // folder of its own writes only to standard error.
  if (shell::isTestProcess() && !shell::isSupportDirectoryOverridden()) return;
  writer().enqueue(dictationDebugLogPath(), std::move(line));
}

void flushDictationDebugLog() { writer().flush(); }

}  // namespace tessary::dictation
