// A live engine whose loads are scripted: they can fail, report progress, or
// wait at a gate until the test lets them go. Every call is counted.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Inference/Engine/MockEngine.h"
#include "Inference/Router/LiveEngine.h"

namespace tessary::inference::testing {

class ScriptedLiveEngine final : public LiveEngine {
 public:
  void ensureLoaded(const Progress& progress) override {
    std::unique_lock lock(mutex_);
    ++loadCalls_;
    changed_.notify_all();
    if (holdNext_) {
      holdNext_ = false;
      changed_.wait(lock, [&] { return heldReleased_; });
    }
    if (failure_) std::rethrow_exception(failure_);
    for (double fraction : progressSteps_) progress(fraction);
    if (!loaded_) ++loads_;
    loaded_ = true;
  }
  void unload() override {
    std::lock_guard lock(mutex_);
    ++unloads_;
    loaded_ = false;
  }
  bool isLoaded() const override {
    std::lock_guard lock(mutex_);
    return loaded_;
  }
  std::shared_ptr<LanguageEngine> languageEngine() override { return answer_; }

  // --- Scripting ---------------------------------------------------------------
  void failLoadsWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
  }
  void reportProgress(std::vector<double> steps) {
    std::lock_guard lock(mutex_);
    progressSteps_ = std::move(steps);
  }
  void setLoaded(bool loaded) {
    std::lock_guard lock(mutex_);
    loaded_ = loaded;
  }
  // The next load call waits until `releaseHeldLoad`; later ones go on.
  void holdNextLoad() {
    std::lock_guard lock(mutex_);
    holdNext_ = true;
    heldReleased_ = false;
  }
  void releaseHeldLoad() {
    {
      std::lock_guard lock(mutex_);
      heldReleased_ = true;
    }
    changed_.notify_all();
  }
  // Waits (generously) until `count` load calls have arrived.
  bool waitForLoadCalls(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return loadCalls_ >= count; });
  }

  // --- Inspection --------------------------------------------------------------
  int loadCalls() const {
    std::lock_guard lock(mutex_);
    return loadCalls_;
  }
  // Loads that changed the engine from unloaded to loaded.
  int loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
  }
  int unloads() const {
    std::lock_guard lock(mutex_);
    return unloads_;
  }
  const std::shared_ptr<LanguageEngine>& answer() const { return answer_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool loaded_ = false;
  bool holdNext_ = false;
  bool heldReleased_ = true;
  std::exception_ptr failure_;
  std::vector<double> progressSteps_;
  int loadCalls_ = 0;
  int loads_ = 0;
  int unloads_ = 0;
  std::shared_ptr<LanguageEngine> answer_ = std::make_shared<MockEngine>("gemma");
};

}  // namespace tessary::inference::testing
