#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Inference/Engine/AppleEngine.h"

namespace tessary::inference {
namespace {

struct Item {
  std::string name;
  std::int64_t count = 0;

  static Item fromJson(const json::Decoder& d) {
    return {d.get<std::string>("name"), d.get<std::int64_t>("count")};
  }
};

TEST(AppleEngine, IsUnavailableOnThisPlatform) {
  AppleEngine engine;
  EXPECT_FALSE(engine.isAvailable());
  auto pieces = engine.generate({std::nullopt, "hello"}, GenOptions::defaults());
  try {
    collectText(pieces);
    FAIL() << "expected the unavailable error";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, AppleEngine::unavailableError());
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
  }
  try {
    generateStructured<Item>(engine, {std::nullopt, "x"}, {"{}"}, "Item");
    FAIL() << "expected the unavailable error";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, AppleEngine::unavailableError());
  }
}

struct Call {
  std::optional<std::string> instructions;
  std::string userText;
  SystemGenerationOptions options;
};

TEST(AppleEngine, GeneratesOnePieceWithThePromptsSettings) {
  std::vector<Call> calls;
  AppleEngine engine([&](const std::optional<std::string>& instructions, const std::string& user,
                         const SystemGenerationOptions& options) {
    calls.push_back({instructions, user, options});
    return std::string("whole answer");
  });
  EXPECT_TRUE(engine.isAvailable());
  GenOptions options = GenOptions::defaults();
  options.temperature = 0.7;
  options.maxTokens = 64;
  auto pieces = engine.generate({std::nullopt, "hi"}, options);
  EXPECT_EQ(pieces->next(), "whole answer");
  EXPECT_EQ(pieces->next(), std::nullopt);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].instructions, std::nullopt);
  EXPECT_EQ(calls[0].userText, "hi");
  EXPECT_EQ(calls[0].options, (SystemGenerationOptions{0.7, 64}));

  // The model's own error ends the stream unchanged.
  AppleEngine failing(
      [](const auto&, const auto&, const auto&) -> std::string { throw TessaryError::notFound("refused"); });
  EXPECT_THROW(collectText(failing.generate({"sys", "hi"}, options)), TessaryError);
}

TEST(AppleEngine, ConsumerThatStopsCancelsTheModelCall) {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool started = false, cancelled = false;
  AppleEngine engine([&](const auto&, const auto&, const auto&) -> std::string {
    std::unique_lock lock(mutex);
    started = true;
    changed.notify_all();
    try {
      waitCancellable(changed, lock, [] { return false; });  // a call that only ends by cancellation
    } catch (const TessaryError&) {
      cancelled = true;
      changed.notify_all();
      throw;
    }
    return "never";
  });
  auto pieces = engine.generate({std::nullopt, "long"}, GenOptions::defaults());
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });
  }
  pieces->cancel();
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return cancelled; });
  EXPECT_TRUE(cancelled);
}

TEST(AppleEngine, StructuredRequestAsksForJSONWithTheModelsDefaults) {
  std::vector<Call> calls;
  AppleEngine engine([&](const std::optional<std::string>& instructions, const std::string& user,
                         const SystemGenerationOptions& options) {
    calls.push_back({instructions, user, options});
    return std::string("```json\n{\"name\": \"a\", \"count\": 2}\n```");
  });
  const Item item =
      generateStructured<Item>(engine, {"be brief", "List it"}, {R"({"type":"object"})"}, "Item");
  EXPECT_EQ(item.name, "a");
  EXPECT_EQ(item.count, 2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].instructions, "be brief");
  EXPECT_EQ(calls[0].userText,
            "List it\n\nRespond with ONLY valid JSON conforming to: {\"type\":\"object\"}\n"
            "No markdown fences, no commentary.");
  EXPECT_EQ(calls[0].options, SystemGenerationOptions{});
}

TEST(AppleEngine, CleansAndDecodesCannedAnswers) {
  const struct {
    const char* answer;
    const char* name;  // nullptr: the answer must fail
    const char* failure;
  } cases[] = {
      {"```json\n{\"name\": \"plain\", \"count\": 1}\n```", "plain", nullptr},
      {"  {\"name\": \"bare\", \"count\": 1}\n", "bare", nullptr},
      // Fences inside a JSON string stay part of the value.
      {"```json\n{\"name\": \"```code```\", \"count\": 1}\n```", "```code```", nullptr},
      {"Here it is:\n```json\n{\"name\": \"x\", \"count\": 1}\n```", nullptr,
       "Invalid input: AppleEngine returned JSON that could not be decoded as Item: "},
      {"{\"name\": \"x\"}", nullptr,
       "Invalid input: AppleEngine returned JSON that could not be decoded as Item: "},
      {"{\"name\": \"\xff\", \"count\": 1}", nullptr, "Invalid input: AppleEngine returned non-UTF8 output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::optional<Item> decoded;
    StructuredTarget target{"Item", [&](std::string_view text) { decoded = json::decodeText<Item>(text); }};
    if (c.name) {
      AppleEngine::decodeStructuredAnswer(c.answer, target);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->name, c.name);
      continue;
    }
    try {
      AppleEngine::decodeStructuredAnswer(c.answer, target);
      ADD_FAILURE() << "expected a failure";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
      EXPECT_TRUE(error.description().starts_with(c.failure)) << error.description();
      EXPECT_GT(error.description().size(), std::string(c.failure).size() - 1);
    }
  }
}

}  // namespace
}  // namespace tessary::inference
