// The two observable downloads of the required assets: `RequiredModelsDownload`
// fetches whatever is missing (or follows the model update when that is due
// or running), and `ModelUpdate` brings an installation of the superseded
// layout to the current set, then deletes the old folders. Each run works
// on a task of its own; observers are told of every state change on that
// task's thread (the application hands them to its main thread).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Task.h"

namespace tessary::models {

struct DownloadState {
  enum class Case { downloading, idle, failed, done };
  Case kind = Case::idle;
  double fraction = 0;  // downloading
  static DownloadState downloading(double f) { return {Case::downloading, f}; }
  static DownloadState of(Case c) { return {c, 0}; }
  friend bool operator==(const DownloadState&, const DownloadState&) = default;
};

class ObservableDownload {
 public:
  virtual ~ObservableDownload() = default;
  DownloadState state() const;
  // Called with every new state; the token ends the observation.
  using Observer = std::function<void(const DownloadState&)>;
  std::shared_ptr<void> observe(Observer observer);
  std::function<void(const std::string&)> log = [](const std::string&) {};

 protected:
  void setState(DownloadState state);
  mutable std::mutex mutex_;

 private:
  DownloadState state_;
  std::vector<std::weak_ptr<Observer>> observers_;
};

class ModelUpdate : public ObservableDownload, public std::enable_shared_from_this<ModelUpdate> {
 public:
  static std::shared_ptr<ModelUpdate> shared();
  static bool isDue(const std::string& language);
  // Returns at once; a second start while one runs is dropped.
  void start(const std::string& language, std::function<void()> onSpeechReady);
  // The running update's task, to wait for it.
  std::optional<Task<void>> task() const;

 private:
  std::optional<Task<void>> task_;
};

class RequiredModelsDownload : public ObservableDownload,
                               public std::enable_shared_from_this<RequiredModelsDownload> {
 public:
  static std::shared_ptr<RequiredModelsDownload> shared();
  explicit RequiredModelsDownload(std::shared_ptr<ModelUpdate> update = nullptr);

  std::function<void()> onReady;
  // Where the dictation language comes from.
  std::function<std::string()> dictationLanguage = [] { return std::string("en"); };

  void start();
  void follow(const std::shared_ptr<ModelUpdate>& update);
  void finish();
  std::optional<Task<void>> task() const;

 private:
  std::shared_ptr<ModelUpdate> update_;
  std::shared_ptr<void> updateWatch_;
  std::optional<Task<void>> task_;
};

}  // namespace tessary::models
