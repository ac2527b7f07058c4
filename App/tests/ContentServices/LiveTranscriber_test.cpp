#include "App/ContentServices/LiveTranscriber.h"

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

}  // namespace
}  // namespace tessary
