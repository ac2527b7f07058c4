#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Clock.h"
#include "LiteRTRuntime/Binding/LiteRT.h"
#include "ScriptedRuntime.h"

namespace tessary::litert {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedRuntime;

struct Outcome {
  std::vector<std::string> pieces;
  std::optional<LiteRTFailure> failure;
};

Outcome drain(Channel<std::string>& stream) {
  Outcome outcome;
  try {
    while (auto piece = stream.next()) outcome.pieces.push_back(*piece);
  } catch (const LiteRTFailure& failure) {
    outcome.failure = failure;
  }
  return outcome;
}

class LiteRTDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = LiteRTEngine::create(testing::engineOptions("/m", 1024), runtime);
    session = engine->makeSession(LiteRTSampling::greedy(), 64);
  }

  // Every delayed release runs out on the manual clock, so no work of this
  // test outlives it.
  void TearDown() override {
    session.reset();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!runtime->waitForNoSessions(20ms) && std::chrono::steady_clock::now() < deadline) {
      if (clock->sleeperCount() > 0) clock->advance(1s);
    }
    EXPECT_EQ(runtime->liveSessions(), 0u);
  }

  std::shared_ptr<Channel<std::string>> decode() {
    return Clock::withClock(clock, [&] { return session->decode(); });
  }

  std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<LiteRTEngine> engine;
  std::shared_ptr<LiteRTSession> session;
};

struct ChunkScript {
  std::string name;
  std::vector<NativeChunk> chunks;
  std::vector<std::string> pieces;
  std::optional<std::string> failureMessage;  // a "decode" failure with this message
};

TEST_F(LiteRTDecodeTest, ChunksBecomePiecesAndOnlyRealErrorsFail) {
  auto text = [](std::string t, bool final = false) {
    return NativeChunk{std::nullopt, std::move(t), final};
  };
  auto error = [](std::string e) { return NativeChunk{std::move(e), std::nullopt, false}; };
  const std::vector<ChunkScript> scripts = {
      {"text then final", {text("Hel"), text("lo"), text("!", true)}, {"Hel", "lo", "!"}, std::nullopt},
      {"empty final", {text("a"), text("", true)}, {"a"}, std::nullopt},
      {"absent text", {NativeChunk{std::nullopt, std::nullopt, false}, text("b", true)}, {"b"}, std::nullopt},
      {"capitalised cancel", {text("a"), error("Cancelled by the caller.")}, {"a"}, std::nullopt},
      {"status word", {error("CANCELLED: stop requested")}, {}, std::nullopt},
      {"lower-case cancel", {error("process was cancelled")}, {}, std::nullopt},
      {"output limit", {text("x"), error("Max number of tokens reached")}, {"x"}, std::nullopt},
      {"other error", {text("x"), error("Internal: out of memory")}, {"x"}, "Internal: out of memory"},
      {"error after final", {text("y", true), error("Internal: late")}, {"y"}, std::nullopt},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    auto stream = decode();
    for (const auto& chunk : script.chunks) runtime->emit(runtime->lastDecoded, chunk);
    auto outcome = drain(*stream);
    EXPECT_EQ(outcome.pieces, script.pieces);
    if (script.failureMessage) {
      ASSERT_TRUE(outcome.failure);
      EXPECT_EQ(outcome.failure->call(), "decode");
      EXPECT_EQ(outcome.failure->code(), 0u);
      EXPECT_EQ(outcome.failure->message(), script.failureMessage);
    } else {
      EXPECT_FALSE(outcome.failure) << outcome.failure->description();
    }
  }
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 0);
}

TEST_F(LiteRTDecodeTest, AFailedStartEndsTheStreamWithTheRuntimeStatus) {
  runtime->failures["sessionRunDecodeAsync"] = 12;
  runtime->failMessage = "busy";
  auto outcome = drain(*decode());
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->description(), "LiteRT-LM session_run_decode_async failed (status 12): busy");
}

TEST_F(LiteRTDecodeTest, DecodeOnAClosedSessionFailsWithoutReachingTheRuntime) {
  session->close();
  auto outcome = drain(*decode());
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->call(), "session_run_decode_async");
  EXPECT_EQ(outcome.failure->message(), "session closed");
  EXPECT_EQ(runtime->count("sessionRunDecodeAsync"), 0);
}

TEST_F(LiteRTDecodeTest, ConsumerCancelCancelsTheSessionOnce) {
  auto stream = decode();
  runtime->emitText("partial");
  stream->cancel();
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);
  session->cancel();
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);
  // The runtime's cancellation chunk then ends the decode quietly.
  runtime->emitError("CANCELLED");
  EXPECT_FALSE(stream->next());
}

TEST_F(LiteRTDecodeTest, NormalEndDoesNotCancelTheSession) {
  auto stream = decode();
  runtime->emitText("done", true);
  EXPECT_EQ(drain(*stream).pieces, std::vector<std::string>{"done"});
  stream->cancel();
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 0);
}

TEST_F(LiteRTDecodeTest, StreamKeepsTheSessionAndReleasesItLaterOffTheCallbackThread) {
  auto stream = decode();
  session.reset();  // the stream's box now holds the only reference
  EXPECT_EQ(runtime->liveSessions(), 1u);

  std::thread::id callbackThread;
  std::thread runtimeThread([&] {
    callbackThread = std::this_thread::get_id();
    runtime->emitText("last", true);
  });
  runtimeThread.join();
  EXPECT_EQ(drain(*stream).pieces, std::vector<std::string>{"last"});

  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(200ms);
  EXPECT_EQ(clock->sleeperCount(), 1u);
  EXPECT_EQ(runtime->liveSessions(), 1u);

  clock->advance(50ms);
  ASSERT_TRUE(runtime->waitForNoSessions(20s));
  auto threads = runtime->sessionDeleteThreads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], callbackThread);
}

}  // namespace
}  // namespace tessary::litert
