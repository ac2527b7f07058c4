#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"

#include <gtest/gtest.h>

#include "Core/tests/Files/TemporaryFolder.h"
#include "FakeSpeechToolkit.h"
#include "StreamTestSupport.h"

namespace tessary {
namespace {

using namespace testing;

constexpr const char* kDenied =
    "Speech recognition denied or restricted. Grant it in your desktop's privacy settings for speech "
    "recognition, "
    "then retry.";

SpeechRecognitionResult partial(std::string text) {
  return {std::move(text), false};
}
SpeechRecognitionResult final(std::string text) {
  return {std::move(text), true};
}

class SpeechAnalyzerTranscriberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit->system.supported = {SpeechLocale::fromIdentifier("en_US"), SpeechLocale::fromIdentifier("en_GB"),
                                 SpeechLocale::fromIdentifier("de_DE")};
    toolkit->system.make = [this](const SpeechLocale& locale) -> std::shared_ptr<FakeSystemRecognizer> {
      if (locale.languageCode == "xx") return nullptr;
      auto recognizer = std::make_shared<FakeSystemRecognizer>();
      recognizer->locale_ = locale;
      recognizer->available = locale.languageCode != "yy";
      recognizer->events = events;
      recognizer->log = toolkit->log;
      return recognizer;
    };
  }

  std::vector<Segment> batch(const std::optional<std::string>& hint = std::nullopt) {
    const auto languageHint =
        hint ? std::optional<LanguageHint>(LanguageHint{Language(*hint)}) : std::optional<LanguageHint>();
    return transcriber.transcribeBatch(buffer, DocumentID("doc_1"), languageHint);
  }
  std::string batchError(const std::optional<std::string>& hint = std::nullopt) {
    try {
      batch(hint);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }

  files::testing::TemporaryFolder root;
  std::shared_ptr<FakeSpeechToolkit> toolkit = std::make_shared<FakeSpeechToolkit>(root.path());
  SpeechAnalyzerTranscriber transcriber{toolkit};
  std::vector<SystemEvent> events = {{final("hello"), ""}};
  PCMBuffer buffer{std::vector<float>(32000, 0.f), AudioFormat::pcm16kMono()};
};

TEST_F(SpeechAnalyzerTranscriberTest, AuthorisationIsAskedForOnceWhileUndecided) {
  toolkit->system.status = SpeechAuthorizationStatus::denied;
  EXPECT_EQ(batchError(), std::string("Unsupported: ") + kDenied);
  EXPECT_EQ(toolkit->log->count("system.requestAuthorization"), 0);

  toolkit->system.status = SpeechAuthorizationStatus::notDetermined;
  toolkit->system.answer = SpeechAuthorizationStatus::denied;
  EXPECT_EQ(batchError(),
            "Unsupported: Speech recognition not authorized (status 1). Grant it in your desktop's privacy "
            "settings "
            "for speech recognition, then retry.");
  toolkit->system.answer = SpeechAuthorizationStatus::authorized;
  EXPECT_EQ(batch()[0].text, "hello");
  EXPECT_EQ(toolkit->log->count("system.requestAuthorization"), 2);

  toolkit->system.status = SpeechAuthorizationStatus::restricted;
  const auto stream = collect(transcriber.transcribeStream(chunksOf({chunkOf(10)})));
  EXPECT_TRUE(stream.items.empty());
  EXPECT_EQ(stream.errorText(), std::string("Unsupported: ") + kDenied);
}

TEST_F(SpeechAnalyzerTranscriberTest, LocaleOfAHint) {
  toolkit->system.current = SpeechLocale::fromIdentifier("fr_FR");
  struct Case {
    std::optional<std::string> code;
    std::string identifier;
  };
  const Case cases[] = {{std::nullopt, "fr_FR"}, {"", "fr_FR"},      {"en_GB", "en_GB"}, {"EN-gb", "en_GB"},
                        {"en", "en_US"},         {"de-AT", "de_DE"}, {"pt_BR", "pt-BR"}, {"-es", "-es"}};
  for (const Case& c : cases) {
    const auto language = c.code ? std::optional<Language>(Language(*c.code)) : std::nullopt;
    EXPECT_EQ(transcriber.locale(language).identifier, c.identifier) << c.code.value_or("none");
  }
}

TEST_F(SpeechAnalyzerTranscriberTest, BatchNamesTheLocaleWithoutAWorkingRecognizer) {
  EXPECT_EQ(batchError("xx-QQ"), "Unsupported: No speech recognizer for locale xx-QQ");
  EXPECT_EQ(batchError("yy"), "Unsupported: Speech recognizer unavailable for locale yy");
}

TEST_F(SpeechAnalyzerTranscriberTest, BatchKeepsTheLongestTextAndTextHeardBeforeAFailure) {
  struct Case {
    const char* name;
    std::vector<SystemEvent> events;
    std::string text;
  };
  const Case cases[] = {
      {"longer partial wins", {{partial("hello there"), ""}, {final("hello"), ""}}, "hello there"},
      {"equal length keeps the earlier", {{partial("abc"), ""}, {final("xyz"), ""}}, "abc"},
      {"text before an error", {{partial("hello"), ""}, {std::nullopt, "lost"}}, "hello"},
      {"only empty text", {{final(""), ""}}, ""},
      {"results after the final are ignored", {{final("one"), ""}, {partial("much longer"), ""}}, "one"},
  };
  for (const Case& c : cases) {
    events = c.events;
    const auto segments = batch("en");
    ASSERT_EQ(segments.size(), 1u) << c.name;
    EXPECT_EQ(segments[0].text, c.text) << c.name;
    EXPECT_EQ(segments[0].tsEnd, 2.0) << c.name;
    EXPECT_FALSE(segments[0].words) << c.name;
  }
  events = {{std::nullopt, "engine gone"}};
  EXPECT_EQ(batchError("en"), "Unsupported: Speech recognition failed: engine gone");
  EXPECT_EQ(toolkit->log->count("system.task:onDevice=yes:partials=yes"), 6);
}

TEST_F(SpeechAnalyzerTranscriberTest, BatchRefusesShortBuffers) {
  buffer.samples.resize(1599);
  EXPECT_EQ(batchError(), "Invalid input: No audio to transcribe (buffer too short)");
}

TEST_F(SpeechAnalyzerTranscriberTest, StreamKeepsTextUntrimmedAndEndsAtTheFirstFinal) {
  events = {{partial(" hel "), ""}, {final("hello "), ""}, {partial("late"), ""}, {final("later"), ""}};
  const auto result = collect(transcriber.transcribeStream(chunksOf({chunkOf(100), chunkOf(50)})));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.items, (std::vector<PartialSegment>{{" hel ", false, std::nullopt, std::nullopt},
                                                       {"hello ", true, std::nullopt, std::nullopt}}));
  EXPECT_EQ(toolkit->log->count("system.audio:150"), 1);
  EXPECT_EQ(toolkit->log->count("system.recognizer:en_US"), 1);
}

TEST_F(SpeechAnalyzerTranscriberTest, StreamErrorsFinishIt) {
  events = {{partial("a"), ""}, {std::nullopt, "boom"}, {final("b"), ""}};
  const auto failed = collect(transcriber.transcribeStream(chunksOf({chunkOf(10)})));
  EXPECT_EQ(failed.texts(), std::vector<std::string>{"a"});
  EXPECT_EQ(failed.errorText(), "Unsupported: Speech recognition failed: boom");

  toolkit->system.current = SpeechLocale::fromIdentifier("yy_YY");
  const auto unavailable = collect(transcriber.transcribeStream(chunksOf({})));
  EXPECT_EQ(unavailable.errorText(), "Unsupported: Speech recognizer unavailable for yy_YY");
}

}  // namespace
}  // namespace tessary
