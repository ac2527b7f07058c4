#include "App/Dictation/DictationProcessor.h"

#include "DictationTestFolder.h"
#include "Modes/Dictation/VoiceModes.h"

#include <gtest/gtest.h>

namespace tessary::dictation {
namespace {

class MockEngine : public CleanupEngine {
 public:
  bool loaded = false;
  bool ready = true;
  bool available = true;
  std::optional<std::string> answer = "Cleaned text.";
  int generations = 0;
  std::optional<VoiceCleanupRequest> lastRequest;

  bool isLoaded() override { return loaded; }
  bool modelReady() override { return ready; }
  bool cleanupEngineAvailable() override { return available; }
  std::optional<std::string> generate(const VoiceCleanupRequest& request) override {
    ++generations;
    lastRequest = request;
    return answer;
  }
};

std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

TEST(DictationProcessor, RawModesAndBadInputNeverReachTheModel) {
  testing::TemporarySupportFolder folder;
  MockEngine engine;
  EXPECT_EQ(DictationProcessor::process(engine, "hello", "rAW"), (DictationResult{"Raw", CleanupState::bypassed, ""}));
  EXPECT_EQ(DictationProcessor::process(engine, "", "raw"), (DictationResult{"Raw", CleanupState::bypassed, ""}));
  EXPECT_EQ(DictationProcessor::process(engine, " \n\t", "Email"), (DictationResult{"Email", CleanupState::failed, ""}));
  EXPECT_EQ(DictationProcessor::process(engine, "hello", "Haiku"), (DictationResult{"Haiku", CleanupState::failed, ""}));
  engine.ready = false;
  EXPECT_EQ(DictationProcessor::process(engine, "hello", "Email"), (DictationResult{"Email", CleanupState::failed, ""}));
  EXPECT_EQ(engine.generations, 0);
}

TEST(DictationProcessor, CleansWithTheModeAndRejectsUnfaithfulAnswers) {
  testing::TemporarySupportFolder folder;
  const std::string mode = VoiceModes::email().name;
  struct Case {
    std::optional<std::string> answer;
    CleanupState state;
    std::string text;
  };
  const Case cases[] = {
      {"  Dear team,\n", CleanupState::cleaned, "Dear team,"},
      {words(26), CleanupState::cleaned, words(26)},  // 4 spoken words allow 26
      {words(27), CleanupState::failed, ""},
      {"A <DICTATION> tag", CleanupState::failed, ""},
      {"   ", CleanupState::failed, ""},
      {std::nullopt, CleanupState::failed, ""},
  };
  for (const auto& c : cases) {
    MockEngine engine;
    engine.answer = c.answer;
    const auto result = DictationProcessor::process(engine, "  one two three four ", mode);
    EXPECT_EQ(result, (DictationResult{mode, c.state, c.text})) << c.answer.value_or("<failure>");
    ASSERT_TRUE(engine.lastRequest);
    EXPECT_NE(engine.lastRequest->user.find("one two three four"), std::string::npos);
  }
  EXPECT_EQ(DictationProcessor::rejectionReason(words(27), "a b c d"), "the answer is 27 words for 4 spoken");

  MockEngine loaded;
  loaded.loaded = true;
  loaded.ready = false;  // a loaded engine is not asked about its files
  EXPECT_EQ(DictationProcessor::process(loaded, "hi there", mode).cleanup, CleanupState::cleaned);
  MockEngine noRouter;
  noRouter.available = false;
  EXPECT_EQ(DictationProcessor::process(noRouter, "hi there", mode).cleanup, CleanupState::failed);
}

TEST(DictationProcessor, PrewarmsOnlyBuiltInModelModes) {
  EXPECT_FALSE(DictationProcessor::prewarmRequest("Raw"));
  EXPECT_FALSE(DictationProcessor::prewarmRequest("Haiku"));
  const auto request = DictationProcessor::prewarmRequest("email");
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, VoiceCleanup::request(VoiceModes::email(), "seed"));
}

TEST(DictationProcessor, FallbackTitles) {
  const std::string sixty(60, 'a');
  struct Case {
    std::string text, title;
  };
  const Case cases[] = {
      {sixty, std::string(48, 'a') + "\u2026"},
      {"\n\n  word  \nmore", "word"},
      {" \t ", "Dictation"},
      {"   \nSecond line", "Dictation"},  // a line of spaces is the first line
      {"Short title", "Short title"},
      // 50 characters, the last space within 48 after character 30: cut there.
      {"The quarterly numbers look better than expected ok", "The quarterly numbers look better than expected\u2026"},
      // The only space within 48 comes early: the 48 characters are kept.
      {"Hi " + std::string(47, 'b'), "Hi " + std::string(45, 'b') + "\u2026"},
      {"line one\u2028line two", "line one"},
  };
  for (const auto& c : cases) EXPECT_EQ(DictationProcessor::fallbackTitle(c.text), c.title) << c.text;
}

}  // namespace
}  // namespace tessary::dictation
