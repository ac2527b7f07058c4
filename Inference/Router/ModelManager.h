// Keeps the set of loaded models by identifier over the live Gemma engine.
// Only `ModelID::gemmaE4B()` loads or unloads the engine; any other identifier
// is only recorded. A phase loads what a piece of work needs and evicts it
// afterwards once nothing else relies on it: a model stays loaded while any
// running phase needs it or an explicit `ensureLoaded` holds it.
//
// A serialised service object: the state sits behind one mutex, which is
// given up while the engine loads, so calls interleave there. Unloading
// happens under the mutex, so a load that starts after an eviction decision
// is never undone by it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>
#include <vector>

#include "Inference/Engine/Requests.h"
#include "Inference/Router/LiveEngine.h"

namespace tessary::inference {

class ModelManager {
 public:
  // `gemma` may be null: identifiers are then only recorded.
  explicit ModelManager(std::shared_ptr<GemmaEngine> gemma);
  explicit ModelManager(std::shared_ptr<LiveEngine> gemma);
  explicit ModelManager(std::nullptr_t) : ModelManager(std::shared_ptr<LiveEngine>()) {}

  std::set<ModelID> loadedModels() const;

  // Loads the model unless recorded as loaded, and holds it until `evict`.
  // A failing load records nothing and reaches the caller.
  void ensureLoaded(const ModelID& id);

  // Lets go of the explicit hold; the model is unloaded now, or when the
  // last running phase that needs it ends. Never fails.
  void evict(const ModelID& id);

  // Loads every model of `ids` not yet loaded, in order, runs `body`, and
  // afterwards evicts the models nothing else relies on any longer. A
  // failing load ends the phase before the body runs; the models it had
  // loaded stay loaded. The body's value or error is passed on.
  template <class Body>
  auto phase(const std::vector<ModelID>& ids, Body&& body) -> std::invoke_result_t<Body&> {
    auto users = beginPhase(ids);
    PhaseEnd end{*this, std::move(users)};
    return body();
  }

 private:
  // Evicts the phase's models when it ends, whether the body returned or threw.
  struct PhaseEnd {
    ModelManager& manager;
    std::vector<ModelID> users;
    ~PhaseEnd() { manager.endPhase(users); }
  };

  // The distinct identifiers the phase relies on, in list order.
  std::vector<ModelID> beginPhase(const std::vector<ModelID>& ids);
  void endPhase(const std::vector<ModelID>& users) noexcept;

  void loadEngine(const ModelID& id);
  void acquireLocked(const ModelID& id);
  // Drops one user; the last one out evicts the model unless it is held.
  void releaseLocked(const ModelID& id) noexcept;
  void unloadLocked(const ModelID& id) noexcept;

  const std::shared_ptr<LiveEngine> gemma_;

  mutable std::mutex mutex_;
  std::set<ModelID> loaded_;
  // Loaded outside any phase (or left loaded by a failed phase): no phase
  // end evicts these.
  std::set<ModelID> held_;
  // How many callers rely on each identifier right now: running phases, and
  // explicit loads in flight.
  std::map<ModelID, int> users_;
};

}  // namespace tessary::inference
