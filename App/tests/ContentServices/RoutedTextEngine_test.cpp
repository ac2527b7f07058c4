#include "App/ContentServices/RoutedTextEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/tests/ContentServices/FakeEngines.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {
namespace {

using app::testing::EngineBroke;
using app::testing::FakeLanguageEngine;
using app::testing::FakeRouter;

const inference::GenOptions kOptions{0.3, 2048, true, false, std::nullopt};

TEST(RoutedTextEngineTest, RelaysTheChosenEnginesPiecesForThePromptAsUserText) {
  auto engine = std::make_shared<FakeLanguageEngine>();
  engine->pieces = {"Hel", "lo", " there"};
  auto router = std::make_shared<FakeRouter>(engine);
  RoutedTextEngine routed(router, InferenceTask::summary(""), kOptions);

  EXPECT_EQ(concatenatedPieces(routed.generate("the whole prompt")), "Hello there");
  ASSERT_EQ(engine->requests().size(), 1u);
  EXPECT_EQ(engine->requests()[0].prompt, (inference::Prompt{std::nullopt, "the whole prompt"}));
  EXPECT_EQ(engine->requests()[0].options, kOptions);
  EXPECT_EQ(router->tasks, std::vector<InferenceTask>{InferenceTask::summary("")});
  EXPECT_EQ(router->prefs, std::vector<EnginePrefs>{EnginePrefs::defaultPrefs()});
}

TEST(RoutedTextEngineTest, FailuresToChooseOrToGenerateEndTheStreamWithTheSameError) {
  auto engine = std::make_shared<FakeLanguageEngine>();
  auto router = std::make_shared<FakeRouter>(engine);
  router->fails = true;
  EXPECT_THROW(
      concatenatedPieces(RoutedTextEngine(router, InferenceTask::summary(""), kOptions).generate("p")),
      EngineBroke);

  router->fails = false;
  engine->pieces = {"part"};
  engine->error = "model crashed";
  auto stream = RoutedTextEngine(router, InferenceTask::summary(""), kOptions).generate("p");
  EXPECT_EQ(stream->next(), "part");
  try {
    stream->next();
    FAIL();
  } catch (const EngineBroke& error) {
    EXPECT_STREQ(error.what(), "model crashed");
  }
}

TEST(RoutedTextEngineTest, AConsumerThatStopsListeningStopsTheEnginesStream) {
  auto engine = std::make_shared<FakeLanguageEngine>();
  engine->pieces = {"first"};
  engine->holdOpen = true;
  auto stream = RoutedTextEngine(std::make_shared<FakeRouter>(engine), InferenceTask::summary(""), kOptions)
                    .generate("p");
  EXPECT_EQ(stream->next(), "first");
  stream->cancel();
  // The producer wakes from its wait on the engine and cancels it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!engine->streams().at(0)->isTerminated() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(engine->streams().at(0)->isTerminated());
}

}  // namespace
}  // namespace tessary
