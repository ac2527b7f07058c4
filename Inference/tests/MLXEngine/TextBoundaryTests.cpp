// Streamed text is cut only between characters, and rendered turns follow
// Gemma's markup with the thinking switch.
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Inference/MLXEngine/GemmaTurnTokenizer.h"
#include "Inference/MLXEngine/Utf8Boundary.h"

namespace tessary::inference::mlxengine {
namespace {

TEST(Utf8Boundary, HoldsBackOnlyAnUnfinishedTrailingCharacter) {
  struct Case {
    std::string text;
    std::size_t complete;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3", 1},                  // first byte of "é"
      {"a\xC3\xA9", 3},              // "é" whole
      {"\xE2\x96", 0},               // two of three bytes
      {"x\xF0\x9F\x98", 1},          // three of four bytes
      {"x\xF0\x9F\x98\x80", 5},      // the whole emoji
      {"a\x80", 2},                  // a stray continuation byte never completes: kept
      {"a\xC3\xA9\xE2\x96\x81", 6},  // "é▁"
  };
  for (const auto& c : cases)
    EXPECT_EQ(completeUtf8Length(c.text), c.complete) << ::testing::PrintToString(c.text);
}

TEST(GemmaTurns, RenderSystemUserAndTheThinkingSwitch) {
  const std::vector<ChatMessage> withSystem{{"system", "Be brief."}, {"user", "Hi"}};
  const std::vector<ChatMessage> userOnly{{"user", "Hi"}};
  const std::string turns = "\n<|turn>user\nHi<turn|>\n<|turn>model\n";
  struct Case {
    std::vector<ChatMessage> messages;
    std::optional<ChatContext> context;
    std::string rendered;
  } cases[] = {
      {withSystem, std::nullopt, "<|turn>system\nBe brief.<turn|>\n" + turns},
      {userOnly, std::nullopt, turns},
      {userOnly, ChatContext{{"enable_thinking", false}}, turns},
      {userOnly, ChatContext{{"enable_thinking", true}}, "<|turn>system\n<|think|><turn|>\n" + turns},
      {withSystem, ChatContext{{"enable_thinking", true}},
       "<|turn>system\n<|think|>Be brief.<turn|>\n" + turns},
  };
  for (const auto& c : cases) EXPECT_EQ(renderGemmaTurns(c.messages, c.context), c.rendered);

  // Only a system message followed by one user message has a rendering.
  const std::vector<std::vector<ChatMessage>> refused{
      {}, {{"system", "S"}}, {{"user", "a"}, {"user", "b"}}, {{"user", "a"}, {"assistant", "b"}}};
  for (const auto& messages : refused) EXPECT_THROW(renderGemmaTurns(messages, std::nullopt), TessaryError);
}

}  // namespace
}  // namespace tessary::inference::mlxengine
