#include "EngineFixture.h"

#include <stdlib.h>

#include <fstream>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::inference::testing {

namespace fs = std::filesystem;

void writeSparseModel(const PinnedHubModel& pin, const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& [name, size] : pin.requiredFiles) {
    std::ofstream(folder / name).close();
    fs::resize_file(folder / name, static_cast<std::uintmax_t>(size));
  }
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string Collected::text() const {
  std::string joined;
  for (const auto& piece : pieces) joined += piece;
  return joined;
}

Collected collect(const TextPieces& stream) {
  Collected collected;
  try {
    while (auto piece = stream->next()) collected.pieces.push_back(*piece);
  } catch (...) {
    collected.error = std::current_exception();
  }
  return collected;
}

void EngineFixture::SetUp() {
  char pattern[] = "/tmp/gemma-engine-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  clock = std::make_shared<ManualClock>();
  Clock::setProcessDefault(clock);
  GemmaEngine::setLog([this](const std::string& line) {
    {
      std::lock_guard lock(logMutex);
      lines.push_back(line);
    }
    logChanged.notify_all();
  });
  runtime = std::make_shared<FakeRuntime>();
  makeModelReady();
  engine = GemmaEngine::create(runtime, makeSettings());
}

GemmaEngineSettings EngineFixture::makeSettings() const {
  GemmaEngineSettings settings;
  settings.hubCacheRoot = root / "hub";
  settings.modelDirectory = root / "models" / "gemma-4-E4B-it-litert-lm";
  settings.runtimeCacheDirectory = root / "cache";
  settings.context = ContextSizes{16384, 4096};
  auto* counter = const_cast<std::atomic<int>*>(&downloads);
  settings.downloader = [counter](const PinnedHubModel& pin, const fs::path& hubCacheRoot,
                                  const DownloadProgress& progress) {
    ++*counter;
    progress(0.5);
    writeSparseModel(pin, pin.snapshotFolder(hubCacheRoot));
    progress(1.0);
    return pin.snapshotFolder(hubCacheRoot);
  };
  settings.footprintMB = [value = footprint]() -> std::optional<double> { return value->load(); };
  return settings;
}

void EngineFixture::recreate(GemmaEngineSettings settings) {
  engine.reset();
  engine = GemmaEngine::create(runtime, std::move(settings));
}

void EngineFixture::TearDown() {
  runtime->releaseDecodes();
  runtime->releaseEngineCreation();
  // Requests finish their housekeeping after their streams end.
  EXPECT_TRUE(eventually([&] { return !engine || engine.use_count() == 1; }));
  engine.reset();
  // The binding lets go of decoded sessions a moment after their streams end.
  EXPECT_TRUE(eventually([&] {
    clock->advance(std::chrono::seconds(1));
    return litert::LiteRTEngine::liveCount() == 0;
  }));
  runtime->joinDecodes();
  EXPECT_TRUE(runtime->violations().empty()) << runtime->violations().front();
  ResourceScheduler::shared().resetForTesting();
  GemmaEngine::setLog(nullptr);
  Clock::setProcessDefault(nullptr);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::vector<std::string> EngineFixture::logLines() const {
  std::lock_guard lock(logMutex);
  return lines;
}

bool EngineFixture::waitForLogLines(std::size_t count) {
  std::unique_lock lock(logMutex);
  return logChanged.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() >= count; });
}

std::vector<std::string> EngineFixture::timingLines() const {
  std::vector<std::string> timing;
  for (const auto& line : logLines()) {
    if (line.starts_with("loaded at ") || line.starts_with("shutdown after ") || line.starts_with("removed "))
      continue;
    timing.push_back(line);
  }
  return timing;
}

bool EngineFixture::waitForRequests(std::size_t count) {
  return eventually([&] { return timingLines().size() >= count; });
}

bool EngineFixture::pumpClockUntil(const std::function<bool()>& condition) {
  return eventually([&] {
    if (condition()) return true;
    if (clock->sleeperCount() > 0) clock->advance(std::chrono::milliseconds(10));
    return false;
  });
}

}  // namespace tessary::inference::testing
