#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LiteRTRuntime/Binding/LiteRT.h"
#include "ScriptedRuntime.h"

namespace tessary::litert {
namespace {

using testing::ScriptedRuntime;

class LiteRTSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = LiteRTEngine::create(testing::engineOptions("/m", 1024), runtime);
    session = engine->makeSession(LiteRTSampling::greedy(), 64);
  }

  static std::optional<LiteRTFailure> failureOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const LiteRTFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
  std::shared_ptr<LiteRTEngine> engine;
  std::shared_ptr<LiteRTSession> session;
};

TEST_F(LiteRTSessionTest, PrefillPassesOneTextInputAndAlwaysDeletesIt) {
  session->prefill("<start_of_turn>user\nhé\n");
  EXPECT_EQ(runtime->prefilledText, "<start_of_turn>user\nhé\n");
  EXPECT_EQ(runtime->prefillInputCount, 1u);
  EXPECT_EQ(runtime->count("inputDataDelete"), 1);

  runtime->failures["sessionRunPrefill"] = 8;
  runtime->failMessage = "too long";
  auto failure = failureOf([&] { session->prefill("more"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->call(), "session_run_prefill");
  EXPECT_EQ(failure->code(), 8u);
  EXPECT_EQ(failure->message(), "too long");
  EXPECT_EQ(runtime->count("inputDataDelete"), 2);

  runtime->failures = {{"inputDataCreate", 2}};
  EXPECT_EQ(failureOf([&] { session->prefill("x"); })->call(), "input_data_create");
  EXPECT_EQ(runtime->liveObjects(), 2u);  // engine and session
}

TEST_F(LiteRTSessionTest, CloneIsAnIndependentSessionOnTheSameEngine) {
  auto copy = session->clone();
  EXPECT_EQ(copy->engine(), engine);
  EXPECT_EQ(runtime->liveSessions(), 2u);
  session->close();
  EXPECT_EQ(runtime->liveSessions(), 1u);
  copy.reset();
  EXPECT_EQ(runtime->liveSessions(), 0u);

  auto other = engine->makeSession(LiteRTSampling::greedy(), 64);
  runtime->nullResults.insert("sessionClone");
  auto failure = failureOf([&] { other->clone(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "LiteRT-LM session_clone failed (status 0): no clone");
}

TEST_F(LiteRTSessionTest, ClosedSessionRefusesWorkWithoutReachingTheRuntime) {
  session->close();
  session->close();
  EXPECT_EQ(runtime->count("sessionDelete"), 1);
  const auto callsAfterClose = runtime->calls().size();

  struct Case {
    std::string call;
    std::function<void()> body;
  };
  const std::vector<Case> cases = {
      {"session_run_prefill", [&] { session->prefill("x"); }},
      {"session_clone", [&] { session->clone(); }},
      {"session_save_checkpoint", [&] { session->saveCheckpoint("a"); }},
      {"session_rewind_to_checkpoint", [&] { session->rewind("a"); }},
  };
  for (const auto& c : cases) {
    auto failure = failureOf(c.body);
    ASSERT_TRUE(failure) << c.call;
    EXPECT_EQ(failure->call(), c.call);
    EXPECT_EQ(failure->code(), 0u);
    EXPECT_EQ(failure->message(), "session closed");
  }
  session->cancel();
  EXPECT_EQ(runtime->calls().size(), callsAfterClose);

  session.reset();
  EXPECT_EQ(runtime->count("sessionDelete"), 1);  // not again on release
}

TEST_F(LiteRTSessionTest, OnlyTheFirstCancelReachesTheRuntime) {
  session->cancel();
  session->cancel();
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);
  session.reset();
  EXPECT_EQ(runtime->count("sessionDelete"), 1);  // an unclosed session is deleted on release
}

TEST_F(LiteRTSessionTest, CheckpointsPassTheNameAndNameTheirFailures) {
  session->saveCheckpoint("head");
  EXPECT_EQ(runtime->checkpointName, "head");
  session->rewind("lead");
  EXPECT_EQ(runtime->checkpointName, "lead");
  runtime->failures = {{"sessionRewindToCheckpoint", 4}};
  EXPECT_EQ(failureOf([&] { session->rewind("gone"); })->call(), "session_rewind_to_checkpoint");
  runtime->failures = {{"sessionSaveCheckpoint", 4}};
  EXPECT_EQ(failureOf([&] { session->saveCheckpoint("x"); })->call(), "session_save_checkpoint");
}

}  // namespace
}  // namespace tessary::litert
