#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Inference/Router/ModelDownloadManager.h"
#include "ScriptedLiveEngine.h"

namespace tessary::inference::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ModelDownloadManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedLiveEngine> gemma = std::make_shared<ScriptedLiveEngine>();
  AssetReadiness onDisk = AssetReadiness::missing();
  std::atomic<int> readinessChecks{0};
  ModelDownloadManager manager{gemma, [this] {
                                 ++readinessChecks;
                                 return onDisk;
                               }};
};

TEST_F(ModelDownloadManagerTest, GemmaAndItsDrafterBothLoadTheLiveEngineWithTheCallersProgress) {
  gemma->reportProgress({0.25, 1.0});
  for (const auto& id : {ModelID::gemmaE4B(), ModelID::gemmaMTP()}) {
    gemma->unload();
    std::vector<double> progress;
    manager.download(id, [&](double fraction) { progress.push_back(fraction); });
    EXPECT_THAT(progress, ElementsAre(0.25, 1.0)) << id;
    EXPECT_TRUE(gemma->isLoaded()) << id;
  }
  EXPECT_EQ(gemma->loads(), 2);
}

TEST_F(ModelDownloadManagerTest, RefusesUnknownModelsWithoutTouchingTheEngine) {
  for (const auto& id : {ModelID{"whisper-large"}, ModelID{"GEMMA-4-E4B-4BIT"}, ModelID{""}}) {
    try {
      manager.download(id, [](double) {});
      ADD_FAILURE() << "accepted " << id;
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_EQ(error.message(), "Unknown model " + id.rawValue);
    }
  }
  EXPECT_EQ(gemma->loadCalls(), 0);
}

TEST_F(ModelDownloadManagerTest, PassesOnTheEnginesError) {
  gemma->failLoadsWith(std::make_exception_ptr(std::runtime_error("disk full")));
  EXPECT_THROW(manager.download(ModelID::gemmaMTP(), [](double) {}), std::runtime_error);
}

TEST_F(ModelDownloadManagerTest, InstalledIsGemmaWhenLoadedOrReadyOnDisk) {
  struct Case {
    const char* name;
    bool loaded;
    AssetReadiness readiness;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"loaded, files missing", true, AssetReadiness::missing(), true},
      {"not loaded, files ready", false, AssetReadiness::ready("/models/gemma"), true},
      {"not loaded, files partial", false, AssetReadiness::partial({"gemma-4-E4B-it.litertlm"}), false},
      {"not loaded, files missing", false, AssetReadiness::missing(), false},
  };
  for (const auto& c : cases) {
    gemma->setLoaded(c.loaded);
    onDisk = c.readiness;
    const auto installed = manager.installed();
    if (c.installed) {
      EXPECT_THAT(installed, ElementsAre(ModelID::gemmaE4B())) << c.name;
    } else {
      EXPECT_THAT(installed, IsEmpty()) << c.name;
    }
  }
}

TEST_F(ModelDownloadManagerTest, ALoadedEngineAnswersWithoutCheckingTheDisk) {
  gemma->setLoaded(true);
  manager.installed();
  EXPECT_EQ(readinessChecks, 0);
}

}  // namespace
}  // namespace tessary::inference::testing
