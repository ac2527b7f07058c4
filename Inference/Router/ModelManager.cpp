#include "Inference/Router/ModelManager.h"

#include <algorithm>
#include <utility>

#include "Inference/GemmaEngine/GemmaEngine.h"

namespace tessary::inference {

ModelManager::ModelManager(std::shared_ptr<GemmaEngine> gemma) : ModelManager(liveEngine(std::move(gemma))) {}

ModelManager::ModelManager(std::shared_ptr<LiveEngine> gemma) : gemma_(std::move(gemma)) {}

std::set<ModelID> ModelManager::loadedModels() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

void ModelManager::ensureLoaded(const ModelID& id) {
  {
    std::lock_guard lock(mutex_);
    if (loaded_.contains(id)) {
      held_.insert(id);
      return;
    }
    // Counted while loading, so a phase ending meanwhile keeps the engine.
    acquireLocked(id);
  }
  try {
    loadEngine(id);
  } catch (...) {
    std::lock_guard lock(mutex_);
    releaseLocked(id);
    throw;
  }
  std::lock_guard lock(mutex_);
  loaded_.insert(id);
  held_.insert(id);
  releaseLocked(id);
}

void ModelManager::evict(const ModelID& id) {
  std::lock_guard lock(mutex_);
  if (!loaded_.contains(id)) return;
  held_.erase(id);
  // A running phase still needs it; the last one to end evicts it.
  if (users_.contains(id)) return;
  unloadLocked(id);
}

std::vector<ModelID> ModelManager::beginPhase(const std::vector<ModelID>& ids) {
  std::vector<ModelID> users;
  std::vector<ModelID> ownLoads;
  try {
    for (const auto& id : ids) {
      {
        std::lock_guard lock(mutex_);
        if (std::find(users.begin(), users.end(), id) != users.end()) continue;
        users.push_back(id);
        acquireLocked(id);
        if (loaded_.contains(id)) continue;
      }
      loadEngine(id);
      std::lock_guard lock(mutex_);
      loaded_.insert(id);
      ownLoads.push_back(id);
    }
  } catch (...) {
    {
      // What the phase loaded before the failure stays loaded.
      std::lock_guard lock(mutex_);
      held_.insert(ownLoads.begin(), ownLoads.end());
    }
    endPhase(users);
    throw;
  }
  return users;
}

void ModelManager::endPhase(const std::vector<ModelID>& users) noexcept {
  std::lock_guard lock(mutex_);
  for (const auto& id : users) releaseLocked(id);
}

void ModelManager::loadEngine(const ModelID& id) {
  if (id == ModelID::gemmaE4B() && gemma_) gemma_->ensureLoaded([](double) {});
}

void ModelManager::acquireLocked(const ModelID& id) {
  ++users_[id];
}

void ModelManager::releaseLocked(const ModelID& id) noexcept {
  auto user = users_.find(id);
  if (user == users_.end()) return;
  if (--user->second > 0) return;
  users_.erase(user);
  if (loaded_.contains(id) && !held_.contains(id)) unloadLocked(id);
}

void ModelManager::unloadLocked(const ModelID& id) noexcept {
  loaded_.erase(id);
  if (id == ModelID::gemmaE4B() && gemma_) {
    try {
      gemma_->unload();
    } catch (...) {
      // Unloading never fails; nothing to report if an engine does.
    }
  }
}

}  // namespace tessary::inference
