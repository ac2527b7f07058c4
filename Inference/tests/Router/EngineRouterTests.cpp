#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Inference/Router/EngineRouter.h"
#include "Inference/Router/InferenceTaskName.h"
#include "ScriptedLiveEngine.h"

namespace tessary::inference::testing {
namespace {

const std::string kNoEngine = "No on-device model available \u2014 download Gemma 4 E4B.";

EnginePrefs prefs(bool pccOptedIn) {
  return EnginePrefs{.englishOptimized = false, .pccOptedIn = pccOptedIn};
}

std::shared_ptr<AppleEngine> availableSystemEngine() {
  return std::make_shared<AppleEngine>(
      [](const auto&, const auto&, const auto&) { return std::string("afm"); });
}

// Runs `call` and returns the TessaryError it throws (fails the test otherwise).
template <class Call>
TessaryError tessaryErrorOf(Call&& call) {
  try {
    call();
  } catch (const TessaryError& error) {
    return error;
  }
  ADD_FAILURE() << "no TessaryError was thrown";
  return TessaryError::notFound("nothing thrown");
}

TEST(InferenceTaskName, IsTheCaseNameWithoutPayload) {
  const std::vector<std::pair<InferenceTask, std::string>> cases = {
      {InferenceTask::summary("meeting"), "summary"},
      {InferenceTask::translate(Language("fr")), "translate"},
      {InferenceTask::create("email"), "create"},
      {InferenceTask::dictationCleanup(), "dictationCleanup"},
      {InferenceTask::memoryExtract(), "memoryExtract"},
      {InferenceTask::memoryChat(), "memoryChat"},
      {InferenceTask::router(), "router"},
  };
  for (const auto& [task, name] : cases) EXPECT_EQ(caseName(task), name);
}

class EngineRouterTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedLiveEngine> gemma = std::make_shared<ScriptedLiveEngine>();
};

TEST_F(EngineRouterTest, RefusesOnDeviceOnlyTasksWhenOptedIntoPrivateCloudWithoutTouchingTheEngine) {
  gemma->setLoaded(true);
  const EngineRouter router(gemma, availableSystemEngine);
  for (const auto& task : {InferenceTask::dictationCleanup(), InferenceTask::router()}) {
    const auto error = tessaryErrorOf([&] { router.engine(task, prefs(true)); });
    EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    EXPECT_EQ(error.message(), "PCC is not eligible for task " + std::string(caseName(task)));
  }
  EXPECT_EQ(gemma->loadCalls(), 0);
}

TEST_F(EngineRouterTest, ServesEveryOtherTaskFromGemmaWhateverThePreference) {
  const EngineRouter router(gemma);
  const std::vector<std::pair<InferenceTask, bool>> cases = {
      {InferenceTask::memoryChat(), true},
      {InferenceTask::summary("meeting"), true},
      {InferenceTask::translate(Language("de")), true},
      {InferenceTask::create("note"), true},
      {InferenceTask::memoryExtract(), true},
      {InferenceTask::dictationCleanup(), false},
      {InferenceTask::router(), false},
  };
  for (const auto& [task, pcc] : cases) {
    EXPECT_EQ(router.engine(task, prefs(pcc)), gemma->answer()) << caseName(task);
  }
  EXPECT_EQ(gemma->loads(), 1);
  EXPECT_EQ(gemma->loadCalls(), static_cast<int>(cases.size()));
}

TEST_F(EngineRouterTest, FallsBackSilentlyToAnAvailableSystemModelWhenGemmaFails) {
  const std::vector<std::exception_ptr> failures = {
      std::make_exception_ptr(std::runtime_error("download failed")),
      std::make_exception_ptr(TessaryError::notFound("gemma-4-E4B-it.litertlm")),
  };
  for (const auto& failure : failures) {
    gemma->failLoadsWith(failure);
    std::shared_ptr<AppleEngine> offered;
    const EngineRouter router(gemma, [&] { return offered = availableSystemEngine(); });
    const auto chosen = router.engine(InferenceTask::summary("meeting"), prefs(false));
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(chosen, offered);
    EXPECT_TRUE(offered->isAvailable());
  }
}

TEST_F(EngineRouterTest, ReportsNoEngineWhenNothingCanServe) {
  gemma->failLoadsWith(std::make_exception_ptr(std::runtime_error("load failed")));
  const std::vector<std::pair<std::string, EngineRouter>> routers = {
      {"no gemma, platform system engine", EngineRouter(nullptr)},
      {"failing gemma, platform system engine", EngineRouter(gemma)},
      {"failing gemma, no system engine", EngineRouter(gemma, nullptr)},
  };
  for (const auto& [name, router] : routers) {
    const auto error = tessaryErrorOf([&] { router.engine(InferenceTask::memoryChat(), prefs(false)); });
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported) << name;
    EXPECT_EQ(error.message(), kNoEngine) << name;
    EXPECT_EQ(error.description(), "Unsupported: " + kNoEngine) << name;
  }
}

TEST_F(EngineRouterTest, PassesOnTheCallersCancellationInsteadOfFallingBack) {
  gemma->failLoadsWith(std::make_exception_ptr(TessaryError::cancelled()));
  const EngineRouter router(gemma, availableSystemEngine);
  const auto error = tessaryErrorOf([&] { router.engine(InferenceTask::memoryChat(), prefs(false)); });
  EXPECT_TRUE(error.isCancelled());
}

}  // namespace
}  // namespace tessary::inference::testing
