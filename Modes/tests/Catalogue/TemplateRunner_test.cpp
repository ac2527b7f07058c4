#include "Modes/Catalogue/TemplateRunner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Records each prompt and hands out a stream that the test feeds by hand.
class ScriptedEngine : public TextEngine {
 public:
  TextStream generate(const std::string& prompt) override {
    prompts.push_back(prompt);
    streams.push_back(Channel<std::string>::make());
    return streams.back();
  }

  std::vector<std::string> prompts;
  std::vector<TextStream> streams;
};

Template templateWithPrompt(std::string prompt) {
  return Template{.id = "create_test",
                  .name = "Test",
                  .kind = TemplateKind::createAction("test"),
                  .triggerApps = {},
                  .prompt = std::move(prompt),
                  .output = OutputBehavior::file};
}

struct CompositionCase {
  const char* label;
  std::string templatePrompt;
  std::string text;
  std::string expectedPrompt;
};

class TemplateRunnerCompositionTest : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(TemplateRunnerCompositionTest, SendsTheComposedPromptToTheEngineOnce) {
  const CompositionCase& c = GetParam();
  ScriptedEngine engine;
  TemplateRunner().run(templateWithPrompt(c.templatePrompt), c.text, engine);
  ASSERT_EQ(engine.prompts.size(), 1u);
  EXPECT_EQ(engine.prompts[0], c.expectedPrompt);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TemplateRunnerCompositionTest,
    ::testing::Values(CompositionCase{"PromptBlankLineText", "Summarize.", "Alice: hi\nBob: hello",
                                      "Summarize.\n\nAlice: hi\nBob: hello"},
                      CompositionCase{"EmptyTextSendsPromptAloneWithoutLineBreaks", "Summarize.", "",
                                      "Summarize."},
                      CompositionCase{"EmptyPromptSendsTextAlone", "", "Alice: hi", "Alice: hi"},
                      CompositionCase{"BothEmptySendsNothing", "", "", ""},
                      // Only an empty text counts as missing; white space is passed on.
                      CompositionCase{"WhiteSpaceTextIsKept", "Summarize.", " ", "Summarize.\n\n "}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return std::string(info.param.label); });

TEST(TemplateRunner, ReturnsTheEngineStreamAtOnceWithItsPiecesAndItsError) {
  ScriptedEngine engine;
  const TextStream stream = TemplateRunner().run(templateWithPrompt("Translate."), "Hola", engine);

  // Nothing has been generated yet: run did not wait for the engine.
  ASSERT_EQ(engine.streams.size(), 1u);
  EXPECT_EQ(stream, engine.streams[0]);
  EXPECT_FALSE(stream->isTerminated());

  engine.streams[0]->send("Hel");
  engine.streams[0]->send("lo");
  engine.streams[0]->finish(std::make_exception_ptr(std::runtime_error("engine failed")));

  EXPECT_EQ(stream->next(), "Hel");
  EXPECT_EQ(stream->next(), "lo");
  EXPECT_THROW(
      {
        try {
          stream->next();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "engine failed");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace tessary
