#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "EngineFixture.h"
#include "Inference/Engine/GemmaChatFormat.h"

namespace tessary::inference::testing {
namespace {

using ::testing::ElementsAre;

class GemmaEnginePrefixCache : public EngineFixture {
 protected:
  // Runs one request to its end (housekeeping included) and returns its path.
  std::string ask(const std::optional<std::string>& system, const std::string& user,
                  double temperature = 0.3) {
    const auto before = timingLines().size();
    GenOptions options = shortOptions();
    options.temperature = temperature;
    auto answer = collect(engine->generate(prompt(system, user), options));
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(waitForRequests(before + 1));
    return engine->lastPath();
  }

  const std::string longSystem = std::string(2000, 's');
};

TEST_F(GemmaEnginePrefixCache, ALongSystemPromptIsCachedAfterItsFirstRequestAndReusedExactly) {
  EXPECT_EQ(ask(longSystem, "Fix this:\nfirst text"), "fresh");
  EXPECT_EQ(ask(longSystem, "Fix this:\nsecond text"), "prepared clone");
  EXPECT_EQ(ask(longSystem, "Fix this:\nthird text"), "prepared clone");

  // Every decoded session holds exactly the rendered prompt, cached or not.
  EXPECT_THAT(runtime->decodedPrompts(),
              ElementsAre(GemmaChatFormat::render(longSystem, "Fix this:\nfirst text"),
                          GemmaChatFormat::render(longSystem, "Fix this:\nsecond text"),
                          GemmaChatFormat::render(longSystem, "Fix this:\nthird text")));
  // Cached sessions keep the entry's limit and the request's sampling.
  auto sessions = runtime->decodedSessions();
  EXPECT_EQ(sessions[1].maxOutputTokens, 4096);
  EXPECT_EQ(sessions[1].topK, 64);
  EXPECT_FLOAT_EQ(sessions[1].temperature, 0.3f);

  // Another first line misses and rebuilds the entry for its own lead.
  EXPECT_EQ(ask(longSystem, "Other:\ntext"), "fresh");
  EXPECT_EQ(ask(longSystem, "Other:\nmore"), "prepared clone");
}

TEST_F(GemmaEnginePrefixCache, OnlyLongSystemPromptsWithAShortFirstLineAreCached) {
  struct Case {
    std::string system;
    std::string user;
  } cases[] = {
      {std::string(1999, 's'), "Fix this:\ntext"},
      {longSystem, "no line feed at all"},
      {longSystem, std::string(64, 'a') + "\ntext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.substr(0, 20));
    engine->unload();
    EXPECT_EQ(ask(c.system, c.user), "fresh");
    EXPECT_EQ(ask(c.system, c.user), "fresh");
  }
  engine->unload();
  EXPECT_EQ(ask(longSystem, std::string(63, 'a') + "\ntext"), "fresh");
  EXPECT_EQ(ask(longSystem, std::string(63, 'a') + "\nmore"), "prepared clone");
}

TEST_F(GemmaEnginePrefixCache, AFailingSeamFallsBackToAFullPrefillAndKeepsTheEntry) {
  ask(longSystem, "Fix this:\nfirst");
  // "\n~" is one token, so splitting after the lead would change the tokens.
  EXPECT_EQ(ask(longSystem, "Fix this:\n~merged"), "fresh");
  EXPECT_EQ(runtime->decodedPrompts().back(), GemmaChatFormat::render(longSystem, "Fix this:\n~merged"));
  EXPECT_EQ(ask(longSystem, "Fix this:\nagain"), "prepared clone");
}

TEST_F(GemmaEnginePrefixCache, ANewSamplingEvictsTheOneEntryAndItsRecipe) {
  ask(longSystem, "Fix this:\na", 0.3);
  EXPECT_EQ(ask(longSystem, "Fix this:\nb", 0.7), "fresh");
  EXPECT_EQ(ask(longSystem, "Fix this:\nc", 0.7), "prepared clone");
  EXPECT_EQ(ask(longSystem, "Fix this:\nd", 0.3), "fresh");
  // Zero and below share the greedy entry.
  ask(longSystem, "Fix this:\ne", 0);
  EXPECT_EQ(ask(longSystem, "Fix this:\nf", -1), "prepared clone");
  EXPECT_EQ(runtime->decodedSessions().back().topK, 1);
}

TEST_F(GemmaEnginePrefixCache, WithoutSparesARequestClonesTheCachedPrompt) {
  auto settings = makeSettings();
  settings.noSpare = true;
  recreate(settings);
  ask(longSystem, "Fix this:\na");
  EXPECT_EQ(ask(longSystem, "Fix this:\nb"), "clone of cached prompt");
  EXPECT_EQ(ask(longSystem, "Fix this:\nc"), "clone of cached prompt");
  EXPECT_EQ(runtime->decodedPrompts().back(), GemmaChatFormat::render(longSystem, "Fix this:\nc"));
  engine->warm();
  EXPECT_EQ(ask(longSystem, "Fix this:\nd"), "clone of cached prompt");
}

TEST_F(GemmaEnginePrefixCache, UncachedRequestsDropTheSpareAndWarmMakesOneAgain) {
  ask(longSystem, "Fix this:\na");
  const int clonesAfterBuild = runtime->count("sessionClone");
  EXPECT_EQ(clonesAfterBuild, 1);  // the spare
  // An uncached request drops the spare and the refill right after makes a new one.
  ask(std::nullopt, "plain");
  EXPECT_EQ(runtime->count("sessionClone"), 2);
  // Both requests' sessions and the old spare are gone.
  EXPECT_EQ(runtime->count("sessionDelete"), 3);
  // A spare already there: warm does nothing.
  engine->warm();
  EXPECT_EQ(runtime->count("sessionClone"), 2);
  EXPECT_EQ(ask(longSystem, "Fix this:\nb"), "prepared clone");
}

TEST_F(GemmaEnginePrefixCache, ARecipeOutlivesAnUnloadSoTheFirstRequestAfterAReloadHitsTheCache) {
  ask(longSystem, "Fix this:\na");
  engine->unload();
  EXPECT_EQ(ask(longSystem, "Fix this:\nb"), "prepared clone");
  EXPECT_EQ(runtime->count("engineCreate"), 2);
  // The load line comes after the recipes were rebuilt.
  auto lines = logLines();
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("loaded at 4096 tokens (from 0)"));
}

TEST_F(GemmaEnginePrefixCache, ADictationPreparationRegistersItsRecipeAndPrefillsIt) {
  GenOptions options = shortOptions();
  options.temperature = 0.3;
  engine->prepareForDictation(prompt("S", "hello\nthe rest"), options);
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
  // The base holds the head and the lead without its line feed; the spare has it too.
  EXPECT_EQ(runtime->count("engineCreateSession"), 1);
  EXPECT_EQ(runtime->count("sessionClone"), 1);
  EXPECT_EQ(ask("S", "hello\nother words"), "prepared clone");
  EXPECT_EQ(runtime->decodedPrompts().back(), GemmaChatFormat::render("S", "hello\nother words"));

  // Seeds that register nothing still load the dictation size.
  engine->prepareForLongRequests();
  for (const auto& seed :
       {prompt("", "hello\nx"), prompt("T", "no line feed"), prompt("T", std::string(64, 'a') + "\nx")}) {
    engine->prepareForDictation(seed, options);
    EXPECT_EQ(engine->loadedContextTokens(), 4096);
    engine->prepareForLongRequests();
  }
  // The dictation recipe is still the one rebuilt after each reload.
  engine->prepareForDictation(std::nullopt, options);
  EXPECT_EQ(ask("S", "hello\nagain"), "prepared clone");
}

TEST_F(GemmaEnginePrefixCache, APromptTooLongForTheContextIsRefused) {
  const std::string empty = GemmaChatFormat::render(std::nullopt, "");
  const auto overhead = FakeRuntime::countTokens(empty) + 1;
  auto sized = [&](std::int64_t promptTokens) { return std::string(promptTokens - overhead, 'w'); };

  auto refused = collect(engine->generate(prompt(std::nullopt, sized(16384 - 64)), GenOptions{}));
  ASSERT_TRUE(refused.error);
  try {
    std::rethrow_exception(refused.error);
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    EXPECT_EQ(error.message(),
              "Prompt is 16320 tokens; this engine holds 16384. Long records take the map-reduce path.");
  }
  auto accepted = collect(engine->generate(prompt(std::nullopt, sized(16384 - 65)), GenOptions{}));
  EXPECT_FALSE(accepted.error);
}

}  // namespace
}  // namespace tessary::inference::testing
