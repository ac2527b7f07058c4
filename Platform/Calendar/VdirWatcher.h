// Watches a calendar folder tree with inotify (the root, account folders and
// every calendar folder) and calls back once per burst of changes, on its own
// thread, after the tree has been quiet for a moment. Folders that appear
// are watched from the next burst on.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace tessary::platform {

class VdirWatcher {
 public:
  VdirWatcher(std::filesystem::path root, std::function<void()> onChange,
              std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  ~VdirWatcher();
  VdirWatcher(const VdirWatcher&) = delete;
  VdirWatcher& operator=(const VdirWatcher&) = delete;

 private:
  void run(std::stop_token stop);
  void watchTree();

  std::filesystem::path root_;
  std::function<void()> onChange_;
  std::chrono::milliseconds quiet_;
  int inotify_ = -1;
  int wake_ = -1;
  int parentWatch_ = -1;
  std::jthread thread_;
};

}  // namespace tessary::platform
