#include "App/Models/ResourceComposition.h"

#include "App/Dictation/VoiceInputController.h"

#include <atomic>
#include <memory>

namespace tessary::models {
namespace {

class UnloadingResource : public ManagedResource {
 public:
  UnloadingResource(ResourceRole role, std::vector<std::function<void()>> unloads)
      : role_(role), unloads_(std::move(unloads)) {}
  ResourceRole role() const override { return role_; }
  void unload() override {
    for (const auto& unload : unloads_)
      if (unload) unload();
  }

 private:
  ResourceRole role_;
  std::vector<std::function<void()>> unloads_;
};

std::atomic<bool> registered = false;

}  // namespace

void registerResources(ResourceScheduler& scheduler, const ModelUnloaders& unloaders) {
  dictation::VoiceInputController::captureBusyProbe() = [] { return false; };
  if (registered.exchange(true)) return;
  auto add = [&](ResourceRole role, std::vector<std::function<void()>> unloads) {
    scheduler.registerResource(std::make_shared<UnloadingResource>(role, std::move(unloads)));
  };
  add(ResourceRole::generation, {unloaders.generation});
  add(ResourceRole::embedding, {unloaders.embedding});
  add(ResourceRole::asr, {unloaders.streamingSpeech, unloaders.unifiedSpeech});
  add(ResourceRole::asr, {unloaders.gemmaAudio});
  add(ResourceRole::diarization, {unloaders.diarization});
  scheduler.startMemoryPressureMonitoring();
}

}  // namespace tessary::models
