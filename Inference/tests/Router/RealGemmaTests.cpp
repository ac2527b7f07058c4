#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../GemmaEngine/EngineFixture.h"
#include "Inference/Router/EngineRouter.h"
#include "Inference/Router/ModelDownloadManager.h"
#include "Inference/Router/ModelManager.h"

namespace tessary::inference::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OverGemmaEngine : public EngineFixture {
 protected:
  AssetReadiness readiness() const {
    return GemmaEngine::languageModelReadiness(root / "hub", std::nullopt, std::nullopt);
  }
};

TEST_F(OverGemmaEngine, RouterLoadsAndHandsOutTheSharedEngine) {
  const EngineRouter router(engine);
  const auto chosen = router.engine(InferenceTask::memoryChat(), EnginePrefs{});
  EXPECT_EQ(chosen, engine);
  EXPECT_TRUE(engine->isLoaded());
}

TEST_F(OverGemmaEngine, RouterFallsThroughWhenTheModelCannotBeLoaded) {
  runtime->failNextEngineCreates(10);
  const EngineRouter router(engine);
  try {
    router.engine(InferenceTask::summary("meeting"), EnginePrefs{});
    ADD_FAILURE() << "an engine was returned";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message(), EngineRouter::noEngineMessage());
  }
  EXPECT_FALSE(engine->isLoaded());
}

TEST_F(OverGemmaEngine, PhaseLoadsTheEngineForItsBodyAndUnloadsItAfterwards) {
  ModelManager manager(engine);
  const bool loadedInside =
      manager.phase({ModelID::gemmaE4B(), ModelID::gemmaMTP()}, [&] { return engine->isLoaded(); });
  EXPECT_TRUE(loadedInside);
  EXPECT_FALSE(engine->isLoaded());
  EXPECT_THAT(manager.loadedModels(), IsEmpty());
}

TEST_F(OverGemmaEngine, DownloadFetchesAMissingModelAndInstalledFollowsTheEngineAndDisk) {
  fs::remove_all(root / "hub");
  ModelDownloadManager manager(engine, [this] { return readiness(); });
  EXPECT_THAT(manager.installed(), IsEmpty());

  manager.download(ModelID::gemmaMTP(), [](double) {});
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(engine->isLoaded());
  EXPECT_THAT(manager.installed(), ElementsAre(ModelID::gemmaE4B()));

  // Unloaded, the files on disk still count.
  engine->unload();
  EXPECT_THAT(manager.installed(), ElementsAre(ModelID::gemmaE4B()));
}

}  // namespace
}  // namespace tessary::inference::testing
