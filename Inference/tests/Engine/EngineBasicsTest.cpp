#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Inference/Engine/GemmaChatFormat.h"
#include "Inference/Engine/MockEngine.h"
#include "Inference/Engine/Requests.h"
#include "Inference/Engine/StructuredAnswer.h"

namespace tessary::inference {
namespace {

TEST(GemmaChatFormat, RendersTurnsAndSharesThePrefixOfItsSystemText) {
  EXPECT_EQ(GemmaChatFormat::render("A", "B"),
            "<|turn>system\nA<turn|>\n\n<|turn>user\nB<turn|>\n<|turn>model\n");
  EXPECT_EQ(GemmaChatFormat::render(std::nullopt, "B"), "\n<|turn>user\nB<turn|>\n<|turn>model\n");
  EXPECT_EQ(GemmaChatFormat::render(std::string(), "B"), GemmaChatFormat::render(std::nullopt, "B"));
  EXPECT_TRUE(GemmaChatFormat::render("S", "").ends_with("<turn|>\n<|turn>model\n"));
  std::string head = GemmaChatFormat::systemTurn("S") + std::string(GemmaChatFormat::userLead);
  for (const char* user : {"", "x", "<|turn>user\nodd"}) {
    EXPECT_TRUE(GemmaChatFormat::render("S", user).starts_with(head)) << user;
  }
}

TEST(StructuredAnswer, StripsOnlyTheOuterFence) {
  struct Case {
    const char* answer;
    const char* cleaned;
  } cases[] = {
      {"\n```json\n{\"a\": 1}\n```\n\n", "{\"a\": 1}"},
      {"```\n[1, 2]\n```", "[1, 2]"},
      {"  {\"a\": 1}  ", "{\"a\": 1}"},
      // Prose first: nothing is stripped, so decoding fails later as it should.
      {"Here:\n```json\n{}\n```", "Here:\n```json\n{}\n```"},
      // A fence inside a JSON string survives.
      {"```json\n{\"code\": \"```x```\"}\n```", "{\"code\": \"```x```\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanStructuredAnswer(c.answer), c.cleaned) << c.answer;
}

TEST(MockEngine, AnswersWithItsLineOnceAndRefusesStructuredRequests) {
  MockEngine engine("canned");
  auto pieces = engine.generate({std::nullopt, "anything"}, GenOptions::defaults());
  EXPECT_EQ(pieces->next(), "canned");
  EXPECT_EQ(pieces->next(), std::nullopt);
  try {
    generateStructured<int>(engine, {std::nullopt, "x"}, {"{}"}, "Int");
    FAIL() << "expected notImplemented";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.description(), "Not implemented: MockEngine.generateStructured");
  }
}

TEST(Requests, CompareByEveryField) {
  EXPECT_EQ(GenOptions::defaults(), (GenOptions{0.3, 2048, false, false, std::nullopt}));
  GenOptions thinkingOff = GenOptions::defaults();
  thinkingOff.thinking = false;
  EXPECT_NE(GenOptions::defaults(), thinkingOff);
  EXPECT_NE((Prompt{std::nullopt, "u"}), (Prompt{std::string(), "u"}));
  EXPECT_EQ(ModelID{"gemma-4-e4b-4bit"}, ModelID::gemmaE4B());
  EXPECT_EQ(std::hash<ModelID>{}(ModelID{"gemma-4-e4b-4bit"}), std::hash<ModelID>{}(ModelID::gemmaE4B()));
  EXPECT_NE(ModelID{"Gemma-4-e4b-4bit"}, ModelID::gemmaE4B());
}

}  // namespace
}  // namespace tessary::inference
