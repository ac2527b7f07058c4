// The engine's test bench: a temporary data root with a ready model snapshot
// (sparse files at the pinned sizes), a scripted runtime, a manual clock as
// the process clock, and the engine's log lines collected.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Clock.h"
#include "FakeRuntime.h"
#include "Inference/GemmaEngine/GemmaEngine.h"

namespace tessary::inference::testing {

// Writes every required file of `pin` into `folder` as a sparse file of its
// pinned size.
void writeSparseModel(const PinnedHubModel& pin, const std::filesystem::path& folder);

// Polls `condition` (a real wait on a condition, generous) and reports whether it came true.
bool eventually(const std::function<bool()>& condition,
                std::chrono::seconds timeout = std::chrono::seconds(30));

// Collects every piece of a stream; the error, if any, is kept.
struct Collected {
  std::vector<std::string> pieces;
  std::exception_ptr error;
  std::string text() const;
};
Collected collect(const TextPieces& stream);

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  GemmaEngineSettings makeSettings() const;
  // A fresh engine over `runtime` with `settings` (replacing the default one).
  void recreate(GemmaEngineSettings settings);

  std::filesystem::path snapshot() const { return GemmaEngine::model().snapshotFolder(root / "hub"); }
  void makeModelReady() const { writeSparseModel(GemmaEngine::model(), snapshot()); }

  std::vector<std::string> logLines() const;
  bool waitForLogLines(std::size_t count);
  // The timing lines of finished requests (every line that is not a load or
  // shutdown line).
  std::vector<std::string> timingLines() const;
  bool waitForRequests(std::size_t count);

  // Moves the manual clock on in small steps while someone sleeps on it,
  // until `condition` holds.
  bool pumpClockUntil(const std::function<bool()>& condition);

  static Prompt prompt(std::optional<std::string> system, std::string user) {
    return Prompt{std::move(system), std::move(user)};
  }
  static GenOptions shortOptions(std::int64_t maxTokens = 100) {
    GenOptions options;
    options.maxTokens = maxTokens;
    return options;
  }

  std::filesystem::path root;
  std::shared_ptr<ManualClock> clock;
  std::shared_ptr<FakeRuntime> runtime;
  std::shared_ptr<GemmaEngine> engine;
  std::atomic<int> downloads{0};
  std::shared_ptr<std::atomic<double>> footprint = std::make_shared<std::atomic<double>>(1000);

  mutable std::mutex logMutex;
  std::condition_variable logChanged;
  std::vector<std::string> lines;
};

}  // namespace tessary::inference::testing
