// The state of an MLXGemmaEngine and the steps its calls run under the lease.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Task.h"
#include "Inference/MLXEngine/MLXGemmaEngine.h"
#include "Inference/MLXEngine/ModelContainer.h"

namespace tessary::inference {

struct MLXGemmaEngine::Impl {
  explicit Impl(MLXGemmaEngineSettings s) : settings(std::move(s)) {}

  ResourceScheduler& scheduler() const;
  void emit(const std::string& line) const;
  void fault(std::string_view step) const;

  std::set<Component> missing() const;
  void ensureLoaded(const Progress& progress);
  // Loads the missing parts; runs under the lease.
  void loadMissing(const Progress& progress);
  std::filesystem::path download(const PinnedHubModel& pin, const Progress& progress) const;

  void runGeneration(const Prompt& prompt, const GenOptions& options, const TextPieces& out);
  void runStructured(const Prompt& prompt, const JSONSchema& schema, const StructuredTarget& target);

  void track(Task<void> task);
  void cancelAndWaitForRequests();

  const MLXGemmaEngineSettings settings;

  mutable std::mutex mutex;
  std::shared_ptr<mlxengine::ModelContainer> container;
  std::shared_ptr<mlxengine::DrafterBox> drafterBox;
  bool isLoaded = false;

  std::mutex requestsMutex;
  std::vector<Task<void>> requests;
};

// A failure's sentence for a log line.
std::string describeError(const std::exception_ptr& error);

}  // namespace tessary::inference
