#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Task.h"
#include "EngineFixture.h"

namespace tessary::inference::testing {
namespace {

using ::testing::HasSubstr;

class GemmaEngineShutdown : public EngineFixture {};

TEST_F(GemmaEngineShutdown, WithNothingRunningItUnloadsAtOnceAndRefusesLaterLoads) {
  engine->ensureLoaded({});
  auto elapsed = engine->shutdown(2.0);
  EXPECT_EQ(elapsed, 0);
  EXPECT_EQ(logLines().back(), "shutdown after 0 ms");
  EXPECT_FALSE(engine->isLoaded());
  EXPECT_EQ(runtime->count("engineDelete"), 1);

  try {
    engine->ensureLoaded({});
    FAIL() << "a load started after shutdown";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
    EXPECT_EQ(error.message(), "Tessary is quitting");
  }
  auto answer = collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  ASSERT_TRUE(answer.error);
  EXPECT_THROW(std::rethrow_exception(answer.error), TessaryError);
  EXPECT_EQ(runtime->count("engineCreate"), 1);
}

TEST_F(GemmaEngineShutdown, WaitsForARunningRequestWithinItsTimeout) {
  DecodeScript held{{"a", "b"}};
  held.holdBefore = 1;
  runtime->queueDecode(held);
  auto stream = engine->generate(prompt(std::nullopt, "hi"), shortOptions());
  ASSERT_TRUE(runtime->waitForDecodes(1));

  auto shutdown = spawn([&] { return engine->shutdown(2.0); });
  // It polls while the request runs; once the request ends it goes on.
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_FALSE(shutdown.isDone());
  runtime->releaseDecodes();
  EXPECT_EQ(collect(stream).text(), "ab");
  ASSERT_TRUE(pumpClockUntil([&] { return shutdown.isDone(); }));
  EXPECT_LT(shutdown.get(), 2000);
  EXPECT_THAT(logLines().back(), ::testing::Not(HasSubstr("(a request was still running)")));
  EXPECT_TRUE(logLines().back().starts_with("shutdown after "));
}

TEST_F(GemmaEngineShutdown, GivingUpOnARunningRequestStopsItsDecodeBeforeTheEngineGoes) {
  DecodeScript held{{"a", "b"}};
  held.holdBefore = 1;
  runtime->queueDecode(held);
  auto stream = engine->generate(prompt(std::nullopt, "hi"), shortOptions());
  ASSERT_EQ(stream->next(), std::optional<std::string>("a"));

  auto shutdown = spawn([&] { return engine->shutdown(0); });
  ASSERT_TRUE(pumpClockUntil([&] { return shutdown.isDone(); }));
  EXPECT_THAT(logLines().back(), HasSubstr(" (a request was still running)"));
  EXPECT_THAT(logLines().back(), ::testing::Not(HasSubstr("still being deleted")));
  // The request was cancelled, so its answer ends normally after the first piece.
  auto rest = collect(stream);
  EXPECT_FALSE(rest.error);
  EXPECT_TRUE(rest.pieces.empty());
  EXPECT_EQ(runtime->piecesSent(), 1);
  EXPECT_EQ(runtime->count("sessionCancelProcess"), 1);
  EXPECT_EQ(runtime->count("engineDelete"), 1);
}

TEST_F(GemmaEngineShutdown, AnUnloadDuringARequestKeepsTheEngineUntilItsSessionIsClosed) {
  DecodeScript held{{"a", "b"}};
  held.holdBefore = 1;
  runtime->queueDecode(held);
  auto stream = engine->generate(prompt(std::nullopt, "hi"), shortOptions());
  ASSERT_TRUE(runtime->waitForDecodes(1));
  engine->unload();
  runtime->releaseDecodes();
  auto answer = collect(stream);
  EXPECT_FALSE(answer.error);
  EXPECT_EQ(answer.text(), "ab");
  ASSERT_TRUE(waitForRequests(1));
  // The fake records an engine deleted before its sessions as a violation
  // (checked when the test ends).
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->liveSessions() == 0; }));
}

}  // namespace
}  // namespace tessary::inference::testing
