#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Task.h"
#include "EngineFixture.h"
#include "Inference/Engine/GemmaChatFormat.h"

namespace tessary::inference::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class GemmaEngineRequests : public EngineFixture {};

TEST_F(GemmaEngineRequests, StreamsPiecesAndWritesTheTimingLine) {
  runtime->queueDecode(DecodeScript{{"Hel", "lo"}});
  auto answer = collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  EXPECT_FALSE(answer.error);
  EXPECT_THAT(answer.pieces, ElementsAre("Hel", "lo"));
  ASSERT_TRUE(waitForRequests(1));

  const std::string full = GemmaChatFormat::render(std::nullopt, "hi");
  EXPECT_THAT(runtime->decodedPrompts(), ElementsAre(full));
  EXPECT_EQ(timingLines().front(),
            "fresh (no system prompt) prep 0 ms, first text 0 ms, total 0 ms, 2 chunks, prompt " +
                std::to_string(FakeRuntime::countTokens(full) + 1) + " tokens at 4096, cap 0");
  EXPECT_EQ(engine->lastPath(), "fresh (no system prompt)");
  // The session is closed once the answer is over.
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->liveSessions() == 0; }));
}

TEST_F(GemmaEngineRequests, SizeClassesChooseTheContextAndTheOutputCap) {
  struct Case {
    std::int64_t maxTokens;
    bool enforces;
    std::int32_t context;  // loaded for the request
    std::int32_t cap;      // output limit of its fresh session
  } cases[] = {
      {256, false, 4096, 1024}, {257, false, 16384, 4096}, {0, false, 16384, 4096},
      {1, false, 4096, 4},      {500, true, 4096, 500},    {0, true, 4096, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "maxTokens " << c.maxTokens << (c.enforces ? " enforced" : ""));
    engine->unload();
    GenOptions options;
    options.maxTokens = c.maxTokens;
    options.enforcesMaxTokens = c.enforces;
    runtime->queueDecode(DecodeScript{{"x"}});
    auto answer = collect(engine->generate(prompt(std::nullopt, "hi"), options));
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(runtime->engineContextSizes().back(), c.context);
    EXPECT_EQ(runtime->decodedSessions().back().maxOutputTokens, c.cap);
  }
}

TEST_F(GemmaEngineRequests, AnEnforcedCapIsCheckedEveryEighthPieceAndEndsTheAnswerNormally) {
  GenOptions options;
  options.maxTokens = 10;
  options.enforcesMaxTokens = true;
  runtime->queueDecode(DecodeScript{std::vector<std::string>(40, "a")});
  auto answer = collect(engine->generate(prompt(std::nullopt, "hi"), options));
  EXPECT_FALSE(answer.error);
  // Counted at 8 pieces (8 tokens, under the cap) and at 16 (at or over it).
  EXPECT_EQ(answer.pieces.size(), 16u);
  ASSERT_TRUE(waitForRequests(1));
  EXPECT_TRUE(timingLines().front().ends_with(
      "16 chunks, prompt " +
      std::to_string(FakeRuntime::countTokens(GemmaChatFormat::render(std::nullopt, "hi")) + 1) +
      " tokens at 4096, cap 10 \u2014 CAP HIT"));
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);

  // With a cap of 0 any count reaches it: the answer stops after 8 pieces.
  options.maxTokens = 0;
  runtime->queueDecode(DecodeScript{std::vector<std::string>(40, "a")});
  auto capped = collect(engine->generate(prompt(std::nullopt, "hi"), options));
  EXPECT_EQ(capped.pieces.size(), 8u);
}

TEST_F(GemmaEngineRequests, DroppingTheStreamCancelsTheSessionAndStillAccountsTheRequest) {
  DecodeScript script{std::vector<std::string>(50, "piece")};
  script.holdBefore = 1;
  runtime->queueDecode(script);
  auto stream = engine->generate(prompt(std::nullopt, "hi"), shortOptions());
  ASSERT_EQ(stream->next(), std::optional<std::string>("piece"));
  stream->cancel();

  ASSERT_TRUE(waitForRequests(1));
  EXPECT_EQ(runtime->piecesSent(), 1);
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);
  EXPECT_THAT(timingLines().front(), HasSubstr(", 1 chunks,"));
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->liveSessions() == 0; }));
}

TEST_F(GemmaEngineRequests, FailuresEndTheStreamWithTheirErrorAndLowerBusyOnce) {
  // A decode error chunk.
  runtime->queueDecode(DecodeScript{{"a"}, std::string("out of memory")});
  auto failed = collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(failed.error);
  try {
    std::rethrow_exception(failed.error);
  } catch (const litert::LiteRTFailure& failure) {
    EXPECT_EQ(failure.call(), "decode");
    EXPECT_EQ(failure.message(), "out of memory");
  }

  // Counting the prompt fails.
  runtime->failTokenizeOf("poison");
  auto uncounted = collect(engine->generate(prompt(std::nullopt, "poison"), shortOptions()));
  ASSERT_TRUE(uncounted.error);
  EXPECT_THROW(std::rethrow_exception(uncounted.error), litert::LiteRTFailure);

  // The load fails: nothing was raised, so nothing is lowered.
  engine->unload();
  runtime->failNextEngineCreates(1);
  auto unloaded = collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(unloaded.error);
  ASSERT_TRUE(waitForRequests(3));

  // Were busy left raised, a reload to another size would wait for ever.
  engine->prepareForLongRequests();
  EXPECT_EQ(engine->loadedContextTokens(), 16384);
}

TEST_F(GemmaEngineRequests, AReloadToALargerContextWaitsUntilRunningRequestsEnd) {
  engine->ensureLoaded({});
  DecodeScript held{{"a", "b"}};
  held.holdBefore = 1;
  // One covering lease, so the requests run side by side as they do for
  // callers that share one.
  ResourceScheduler::shared().withLease(ResourcePhase::answering, [&](const auto&) {
    runtime->queueDecode(held);
    runtime->queueDecode(held);
    auto first = engine->generate(prompt(std::nullopt, "one"), shortOptions());
    auto second = engine->generate(prompt(std::nullopt, "two"), shortOptions());
    ASSERT_TRUE(runtime->waitForDecodes(2));

    runtime->queueDecode(DecodeScript{{"long"}});
    auto longer = engine->generate(prompt(std::nullopt, "three"), GenOptions{});
    // It waits: no second engine while the two are decoding.
    EXPECT_FALSE(runtime->waitUntil([&] { return runtime->count("engineCreate") == 2; },
                                    std::chrono::milliseconds(50)));
    runtime->releaseDecodes();
    EXPECT_EQ(collect(first).text(), "ab");
    EXPECT_EQ(collect(second).text(), "ab");
    EXPECT_EQ(collect(longer).text(), "long");
  });
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(4096, 16384));
}

TEST_F(GemmaEngineRequests, APromptTooLargeForTheSmallEngineReloadsItOnce) {
  engine->ensureLoaded({});
  // 4000 tokens plus a cap of 400 do not fit 4096.
  auto answer = collect(engine->generate(prompt(std::nullopt, std::string(4000, 'w')), shortOptions(100)));
  EXPECT_FALSE(answer.error);
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(4096, 16384));
  ASSERT_TRUE(waitForRequests(1));
  EXPECT_THAT(timingLines().front(), HasSubstr("tokens at 16384"));
}

TEST_F(GemmaEngineRequests, ThinkingWritesItsNoticeOnceAndDebugEchoesTheTimingLine) {
  auto settings = makeSettings();
  settings.debug = true;
  recreate(settings);
  GenOptions options = shortOptions();
  options.thinking = true;
  ::testing::internal::CaptureStderr();
  collect(engine->generate(prompt(std::nullopt, "hi"), options));
  ASSERT_TRUE(waitForRequests(1));
  const std::string written = ::testing::internal::GetCapturedStderr();
  const std::string notice = "[GemmaEngine] thinking mode is not used by Tessary; rendering without it.\n";
  EXPECT_EQ(written.find(notice), written.rfind(notice));
  EXPECT_NE(written.find(notice), std::string::npos);
  EXPECT_THAT(written, HasSubstr("[GemmaEngine] " + timingLines().front() + "\n"));
  // The prompt is rendered the same way either way.
  EXPECT_EQ(runtime->decodedPrompts().back(), GemmaChatFormat::render(std::nullopt, "hi"));
}

TEST_F(GemmaEngineRequests, TheTwentiethRequestTakesTheBaselineAndGrowthReloadsAfterAQuietPause) {
  for (int i = 0; i < 20; ++i) collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(waitForRequests(20));
  footprint->store(4500);
  // Growth of more than 3000 MiB: each later request starts a delayed reload,
  // which goes ahead only if no request started since.
  collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(waitForRequests(21));
  collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(waitForRequests(22));
  EXPECT_EQ(runtime->count("engineCreate"), 1);

  ::testing::internal::CaptureStderr();
  clock->advance(std::chrono::seconds(120));
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->count("engineCreate") == 2; }));
  ASSERT_TRUE(eventually([&] { return engine->lastLoad() && engine->lastLoad()->from == 4096; }));
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "[GemmaEngine] reloading after memory growth\n");
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(4096, 4096));
}

}  // namespace
}  // namespace tessary::inference::testing
