#include "Inference/Router/LiveEngine.h"

#include <utility>

#include "Inference/GemmaEngine/GemmaEngine.h"

namespace tessary::inference {

namespace {

class GemmaLiveEngine final : public LiveEngine {
 public:
  explicit GemmaLiveEngine(std::shared_ptr<GemmaEngine> gemma) : gemma_(std::move(gemma)) {}

  void ensureLoaded(const Progress& progress) override { gemma_->ensureLoaded(progress); }
  void unload() override { gemma_->unload(); }
  bool isLoaded() const override { return gemma_->isLoaded(); }
  std::shared_ptr<LanguageEngine> languageEngine() override { return gemma_; }

 private:
  std::shared_ptr<GemmaEngine> gemma_;
};

}  // namespace

std::shared_ptr<LiveEngine> liveEngine(std::shared_ptr<GemmaEngine> gemma) {
  if (!gemma) return nullptr;
  return std::make_shared<GemmaLiveEngine>(std::move(gemma));
}

}  // namespace tessary::inference
