#include "App/ContentServices/LiveTranscriber.h"

#include "App/ContentServices/ContentServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tessary {
namespace {

// Streams the partial updates it was given, then ends (with an error when set).
class ScriptedEngine final : public Transcriber {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer&, const DocumentID& id,
                                       const std::optional<LanguageHint>& lang) override {
    hints.push_back(lang);
    return {Segment{.id = SegmentID("s"), .documentID = id, .text = "batch"}};
  }
  PartialSegmentStream transcribeStream(ChunkStream) override {
    auto stream = Channel<PartialSegment>::make();
    for (const auto& partial : partials) stream->send(partial);
    if (error) {
      stream->finish(std::make_exception_ptr(std::runtime_error(*error)));
    } else {
      stream->finish();
    }
    return stream;
  }

  std::vector<PartialSegment> partials;
  std::optional<std::string> error;
  std::vector<std::optional<LanguageHint>> hints;
};

TEST(LiveTranscriberTest, BatchPassesTheLanguageAsAHintOrNone) {
  auto engine = std::make_shared<ScriptedEngine>();
  LiveTranscriber transcriber(engine);
  const PCMBuffer buffer{std::vector<float>(1600, 0.f), AudioFormat::pcm16kMono()};
  EXPECT_EQ(transcriber.transcribeBatch(buffer, DocumentID("doc_1"), Language("en")).at(0).documentID,
            DocumentID("doc_1"));
  transcriber.transcribeBatch(buffer, DocumentID("doc_1"), std::nullopt);
  EXPECT_EQ(engine->hints,
            (std::vector<std::optional<LanguageHint>>{LanguageHint{Language("en")}, std::nullopt}));
}

TEST(LiveTranscriberTest, StreamsOnlyFinalTextsAsNumberedSegments) {
  auto engine = std::make_shared<ScriptedEngine>();
  engine->partials = {
      {"hel", false, {}, {}}, {"hello", true, 0.0, 1.0}, {"wor", false, {}, {}}, {"world", true, 1.5, 2.0}};
  auto segments = LiveTranscriber(engine).transcribeStream(Channel<PCMChunk>::make(), DocumentID("doc_2"));
  std::vector<Segment> received;
  while (auto segment = segments->next()) received.push_back(*segment);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].text, "hello");
  EXPECT_EQ(received[0].idx, 0);
  EXPECT_EQ(received[1].idx, 1);
  EXPECT_EQ(received[1].tsStart, 1.5);
  EXPECT_EQ(received[1].tsEnd, 2.0);
  EXPECT_EQ(received[1].documentID, DocumentID("doc_2"));

  engine->error = "recogniser crashed";
  auto failing = LiveTranscriber(engine).transcribeStream(Channel<PCMChunk>::make(), DocumentID("doc_2"));
  EXPECT_TRUE(failing->next().has_value());
  EXPECT_TRUE(failing->next().has_value());
  EXPECT_THROW(failing->next(), std::runtime_error);
}

TEST(LiveTranscriberTest, FinalEmptyTextsStayAndEachSegmentGetsItsOwnId) {
  auto engine = std::make_shared<ScriptedEngine>();
  engine->partials = {{"", true, {}, {}}, {"a", true, {}, {}}, {"b", true, {}, {}}};
  auto segments = LiveNemotronTranscriber(engine).transcribeStream(Channel<PCMChunk>::make(), DocumentID("d"));
  std::vector<Segment> received;
  while (auto segment = segments->next()) received.push_back(*segment);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].text, "");
  EXPECT_FALSE(received[0].tsStart.has_value());
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].idx, static_cast<std::int64_t>(i));
    EXPECT_EQ(received[i].id.rawValue().size(), 40u);
    EXPECT_EQ(received[i].id.rawValue().rfind("seg_", 0), 0u);
  }
  EXPECT_NE(received[0].id, received[1].id);
  EXPECT_NE(received[1].id, received[2].id);
}

TEST(LiveTranscriberTest, GemmaStreamFailsOnFirstReadWithoutReadingChunks) {
  auto engine = std::make_shared<ScriptedEngine>();
  auto chunks = Channel<PCMChunk>::make();
  chunks->send(PCMChunk{});
  auto segments = LiveGemmaTranscriber(engine).transcribeStream(chunks, DocumentID("d"));
  try {
    segments->next();
    FAIL() << "expected the stream to fail";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
    EXPECT_EQ(error.message(),
              "Gemma audio streaming unsupported \u2014 use the built-in speech recogniser for live captions.");
  }
  EXPECT_FALSE(chunks->isTerminated());
}

TEST(LiveTranscriberTest, TheDesktopBindingsUseTheGemmaAndRoutedAdapters) {
  const auto bindings = ContentServiceBindings::withLinuxSpeech({});
  EXPECT_NE(std::dynamic_pointer_cast<LiveGemmaTranscriber>(bindings.gemmaTranscriber()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<LiveNemotronTranscriber>(bindings.nemotronTranscriber()), nullptr);
}

}  // namespace
}  // namespace tessary
