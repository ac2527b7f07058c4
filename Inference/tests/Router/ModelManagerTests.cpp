#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Inference/Router/ModelManager.h"
#include "ScriptedLiveEngine.h"

namespace tessary::inference::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const ModelID kGemma = ModelID::gemmaE4B();
const ModelID kDrafter = ModelID::gemmaMTP();
const ModelID kOther{"whisper-large"};

class ModelManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedLiveEngine> gemma = std::make_shared<ScriptedLiveEngine>();
  ModelManager manager{gemma};
};

// A phase running on a thread of its own whose body waits until `finish`.
class RunningPhase {
 public:
  RunningPhase(ModelManager& manager, std::vector<ModelID> ids)
      : thread_([&manager, ids = std::move(ids), this] {
          manager.phase(ids, [this] {
            entered_.set_value();
            finish_.get_future().wait();
          });
        }) {}
  ~RunningPhase() { end(); }

  bool waitUntilInBody() {
    return entered_.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  }
  void end() {
    if (!thread_.joinable()) return;
    finish_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> entered_;
  std::promise<void> finish_;
  std::thread thread_;
};

TEST_F(ModelManagerTest, EnsureLoadedLoadsTheEngineOnceAndEvictUnloadsIt) {
  manager.ensureLoaded(kGemma);
  manager.ensureLoaded(kGemma);
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
  EXPECT_EQ(gemma->loadCalls(), 1);
  EXPECT_TRUE(gemma->isLoaded());

  manager.evict(kGemma);
  manager.evict(kGemma);
  EXPECT_THAT(manager.loadedModels(), IsEmpty());
  EXPECT_EQ(gemma->unloads(), 1);
  EXPECT_FALSE(gemma->isLoaded());
}

TEST_F(ModelManagerTest, AFailingLoadRecordsNothingAndReachesTheCaller) {
  gemma->failLoadsWith(std::make_exception_ptr(std::runtime_error("no memory")));
  EXPECT_THROW(manager.ensureLoaded(kGemma), std::runtime_error);
  EXPECT_THAT(manager.loadedModels(), IsEmpty());

  // Nothing is left counted either: a later load and evict work as usual.
  gemma->failLoadsWith(nullptr);
  manager.ensureLoaded(kGemma);
  manager.evict(kGemma);
  EXPECT_EQ(gemma->unloads(), 1);
}

TEST_F(ModelManagerTest, OtherIdentifiersAreOnlyRecorded) {
  for (const auto& id : {kDrafter, kOther, ModelID{""}}) {
    manager.ensureLoaded(id);
    EXPECT_TRUE(manager.loadedModels().contains(id)) << id;
    manager.evict(id);
    EXPECT_FALSE(manager.loadedModels().contains(id)) << id;
  }
  EXPECT_EQ(gemma->loadCalls(), 0);
  EXPECT_EQ(gemma->unloads(), 0);
}

TEST(ModelManagerWithoutEngine, RecordsAndRemovesGemma) {
  ModelManager manager(nullptr);
  manager.ensureLoaded(kGemma);
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
  EXPECT_EQ(manager.phase({kGemma, kDrafter}, [] { return 7; }), 7);
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
  manager.evict(kGemma);
  EXPECT_THAT(manager.loadedModels(), IsEmpty());
}

TEST_F(ModelManagerTest, PhaseLoadsARepeatedModelOnceAndUnloadsItOnceAfterTheBody) {
  std::set<ModelID> during;
  const int answer = manager.phase({kGemma, kDrafter, kGemma}, [&] {
    during = manager.loadedModels();
    EXPECT_TRUE(gemma->isLoaded());
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(during, (std::set<ModelID>{kGemma, kDrafter}));
  EXPECT_THAT(manager.loadedModels(), IsEmpty());
  EXPECT_EQ(gemma->loadCalls(), 1);
  EXPECT_EQ(gemma->unloads(), 1);
}

TEST_F(ModelManagerTest, PhaseLeavesModelsLoadedBeforeItLoaded) {
  manager.ensureLoaded(kGemma);
  manager.phase({kGemma, kDrafter}, [] {});
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
  EXPECT_EQ(gemma->unloads(), 0);
  EXPECT_EQ(gemma->loadCalls(), 1);
}

TEST_F(ModelManagerTest, AFailingBodyStillEvictsAndItsErrorIsPassedOn) {
  EXPECT_THROW(manager.phase({kGemma}, []() -> int { throw std::runtime_error("body"); }),
               std::runtime_error);
  EXPECT_THAT(manager.loadedModels(), IsEmpty());
  EXPECT_EQ(gemma->unloads(), 1);
}

TEST_F(ModelManagerTest, AFailingLoadEndsThePhaseBeforeTheBodyAndKeepsWhatItLoaded) {
  gemma->failLoadsWith(std::make_exception_ptr(std::runtime_error("load")));
  bool ran = false;
  EXPECT_THROW(manager.phase({kDrafter, kGemma, kOther}, [&] { ran = true; }), std::runtime_error);
  EXPECT_FALSE(ran);
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kDrafter));

  // What it kept is not swept away by a later phase that also uses it.
  gemma->failLoadsWith(nullptr);
  manager.phase({kDrafter, kGemma}, [] {});
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kDrafter));
}

// Two phases that need the same model overlap; whichever ends first must not
// unload it from under the other.
TEST_F(ModelManagerTest, OverlappingPhasesKeepASharedModelLoadedUntilBothEnd) {
  for (const bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst ? "first ends first" : "second ends first");
    const int unloadsBefore = gemma->unloads();
    RunningPhase first(manager, {kGemma});
    ASSERT_TRUE(first.waitUntilInBody());
    RunningPhase second(manager, {kDrafter, kGemma});
    ASSERT_TRUE(second.waitUntilInBody());

    (firstEndsFirst ? first : second).end();
    EXPECT_TRUE(gemma->isLoaded());
    EXPECT_TRUE(manager.loadedModels().contains(kGemma));
    EXPECT_EQ(gemma->unloads(), unloadsBefore);

    (firstEndsFirst ? second : first).end();
    EXPECT_FALSE(gemma->isLoaded());
    EXPECT_THAT(manager.loadedModels(), IsEmpty());
    EXPECT_EQ(gemma->unloads(), unloadsBefore + 1);
  }
}

TEST_F(ModelManagerTest, APhaseEndingWhileAnExplicitLoadIsUnderWayKeepsTheModel) {
  gemma->holdNextLoad();
  std::thread explicitLoad([&] { manager.ensureLoaded(kGemma); });
  ASSERT_TRUE(gemma->waitForLoadCalls(1));

  // The phase loads the engine past the waiting call and ends before it returns.
  manager.phase({kGemma}, [] {});
  EXPECT_EQ(gemma->unloads(), 0);

  gemma->releaseHeldLoad();
  explicitLoad.join();
  EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
  EXPECT_TRUE(gemma->isLoaded());
}

TEST_F(ModelManagerTest, ExplicitHoldsAndEvictionsDuringAPhase) {
  {
    // Evicting a model a running phase needs waits for the phase to end.
    RunningPhase phase(manager, {kGemma});
    ASSERT_TRUE(phase.waitUntilInBody());
    manager.evict(kGemma);
    EXPECT_TRUE(gemma->isLoaded());
    EXPECT_EQ(gemma->unloads(), 0);
    phase.end();
    EXPECT_FALSE(gemma->isLoaded());
    EXPECT_EQ(gemma->unloads(), 1);
  }
  {
    // Asking for a model during a phase holds it past the phase's end.
    RunningPhase phase(manager, {kGemma});
    ASSERT_TRUE(phase.waitUntilInBody());
    manager.ensureLoaded(kGemma);
    phase.end();
    EXPECT_TRUE(gemma->isLoaded());
    EXPECT_THAT(manager.loadedModels(), ElementsAre(kGemma));
    manager.evict(kGemma);
    EXPECT_FALSE(gemma->isLoaded());
  }
}

}  // namespace
}  // namespace tessary::inference::testing
