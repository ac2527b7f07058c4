#include "Gemma4/LLM/LanguageModel.h"

#include <map>
#include <mutex>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

struct ModelTypeRegistry::State {
  mutable std::mutex mutex;
  std::map<std::string, ModelCreator> creators;
};

ModelTypeRegistry::ModelTypeRegistry() : state_(std::make_shared<State>()) {}

ModelTypeRegistry& ModelTypeRegistry::shared() {
  static ModelTypeRegistry registry;
  return registry;
}

void ModelTypeRegistry::registerCreator(const std::string& modelType, ModelCreator creator) {
  std::lock_guard lock(state_->mutex);
  state_->creators[modelType] = std::move(creator);
}

bool ModelTypeRegistry::contains(const std::string& modelType) const {
  std::lock_guard lock(state_->mutex);
  return state_->creators.count(modelType) != 0;
}

std::unique_ptr<LanguageModel> ModelTypeRegistry::create(const std::string& modelType,
                                                         const std::string& configJson) const {
  ModelCreator creator;
  {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->creators.find(modelType);
    if (found == state_->creators.end()) throw TessaryError::unsupported("model type \"" + modelType + "\"");
    creator = found->second;
  }
  return creator(configJson);
}

}  // namespace tessary::gemma4
