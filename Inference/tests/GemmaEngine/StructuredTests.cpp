#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Core/Json/Coding.h"
#include "EngineFixture.h"
#include "Inference/Engine/GemmaChatFormat.h"

namespace tessary::inference::testing {
namespace {

using ::testing::HasSubstr;

class GemmaEngineStructured : public EngineFixture {
 protected:
  // Runs a structured request whose answer is `pieces`; returns the text given
  // to the decoder.
  std::string decodeAnswer(std::vector<std::string> pieces,
                           const Prompt& request = Prompt{"Sys", "Extract"}) {
    runtime->queueDecode(DecodeScript{std::move(pieces)});
    std::string seen;
    engine->generateStructured(request, JSONSchema{"{\"type\":\"object\"}"},
                               StructuredTarget{"Record", [&](std::string_view text) { seen = text; }});
    return seen;
  }
};

TEST_F(GemmaEngineStructured, DecodesTheWholeAnswerGreedilyOnTheFullContext) {
  EXPECT_EQ(decodeAnswer({"\n```json\n{\"a\":", " 1}\n```\n\n"}), "{\"a\": 1}");
  EXPECT_EQ(engine->loadedContextTokens(), 16384);
  const auto session = runtime->decodedSessions().back();
  EXPECT_EQ(session.maxOutputTokens, 4096);
  EXPECT_EQ(session.topK, 1);
  EXPECT_EQ(session.temperature, 0);
  EXPECT_EQ(runtime->decodedPrompts().back(),
            GemmaChatFormat::render("Sys",
                                    "Extract\n\nRespond with ONLY valid JSON conforming to this schema:\n"
                                    "{\"type\":\"object\"}\nNo markdown fences, no commentary."));
  // Without a system text there is no system turn; the instruction is still appended.
  decodeAnswer({"{}"}, Prompt{std::nullopt, "Q"});
  EXPECT_TRUE(runtime->decodedPrompts().back().starts_with("\n<|turn>user\nQ\n\nRespond with ONLY"));
  // No timing line and no prefix cache on this path.
  EXPECT_TRUE(timingLines().empty());
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->liveSessions() == 0; }));
}

TEST_F(GemmaEngineStructured, OnlyTheOuterFenceIsRemoved) {
  // A fence inside a JSON string survives.
  EXPECT_EQ(decodeAnswer({"```json\n{\"code\": \"```x```\"}\n```"}), "{\"code\": \"```x```\"}");
  // Text that does not open with a fence is passed on as it is.
  EXPECT_EQ(decodeAnswer({"Here:\n```json\n{}\n```"}), "Here:\n```json\n{}\n```");
}

TEST_F(GemmaEngineStructured, DecodingAndRuntimeErrorsReachTheCaller) {
  runtime->queueDecode(DecodeScript{{"Sure! {\"a\": 1}"}});
  EXPECT_THROW(
      engine->generateStructured(
          Prompt{"S", "U"}, JSONSchema{"{}"},
          StructuredTarget{"Record", [](std::string_view text) { (void)json::decodeText<int>(text); }}),
      json::DecodingError);

  runtime->queueDecode(DecodeScript{{"\xff\xfe"}});
  try {
    engine->generateStructured(Prompt{"S", "U"}, JSONSchema{"{}"},
                               StructuredTarget{"Record", [](std::string_view) {}});
    FAIL() << "invalid UTF-8 was decoded";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    EXPECT_EQ(error.message(), "Gemma returned non-UTF8 output");
  }

  runtime->queueDecode(DecodeScript{{"{"}, std::string("engine fault")});
  EXPECT_THROW(engine->generateStructured(Prompt{"S", "U"}, JSONSchema{"{}"},
                                          StructuredTarget{"Record", [](std::string_view) {}}),
               litert::LiteRTFailure);

  // Every path lowered busy once: a reload to another size still goes ahead.
  engine->prepareForDictation(std::nullopt, std::nullopt);
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->liveSessions() == 0; }));
}

}  // namespace
}  // namespace tessary::inference::testing
