// The meeting transcriber's stream over a real spool and a scripted engine.
#include "App/LiveMeeting/Audio/DualStreamMeetingTranscriber.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"

namespace tessary::live {
namespace {

// One line per slice, naming how long the slice was.
class SliceEngine final : public Transcriber {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& id,
                                       const std::optional<LanguageHint>& lang) override {
    hints.push_back(lang);
    if (fail) throw std::runtime_error("engine broke");
    return {Segment{.id = SegmentID("e"), .documentID = id, .tsStart = 0.5,
                    .text = std::to_string(buffer.samples.size())}};
  }
  PartialSegmentStream transcribeStream(ChunkStream) override { return nullptr; }
  std::vector<std::optional<LanguageHint>> hints;
  bool fail = false;
};

ChunkStream chunks(std::initializer_list<std::pair<ChunkSource, std::size_t>> pieces) {
  auto stream = Channel<PCMChunk>::make();
  for (const auto& [source, count] : pieces) {
    stream->send(PCMChunk{std::vector<float>(count, 0.1f), AudioFormat::pcm16kMono(), 0, source});
  }
  stream->finish();
  return stream;
}

std::vector<Segment> readAll(const SegmentStream& stream) {
  std::vector<Segment> segments;
  while (auto segment = stream->next()) segments.push_back(*segment);
  return segments;
}

class DualStreamTest : public ::testing::Test {
 protected:
  testing::SupportFolder support;
  MeetingLiveAudio audio;
  std::shared_ptr<SliceEngine> engine = std::make_shared<SliceEngine>();
};

TEST_F(DualStreamTest, SpoolsEveryChunkThenTranscribesTheRecording) {
  DualStreamMeetingTranscriber transcriber(engine, "de", audio);
  const auto segments = readAll(transcriber.transcribeStream(
      chunks({{ChunkSource::you, 16000}, {ChunkSource::others, 8000}, {ChunkSource::you, 4000}}), DocumentID("doc_d")));
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].speaker, "You");
  EXPECT_EQ(segments[0].text, "20000");
  EXPECT_EQ(segments[1].speaker, "Others");
  EXPECT_EQ(segments[1].idx, 1);
  EXPECT_EQ(engine->hints.front(), LanguageHint{Language("de")});
  EXPECT_EQ(audio.documentID(), "doc_d");
  EXPECT_EQ(audio.recordedSamples(ChunkSource::you), 20000);

  // The batch path ignores the meeting's language.
  transcriber.transcribeBatch(PCMBuffer{{0.f}, AudioFormat::pcm16kMono()}, DocumentID("doc_d"), std::nullopt);
  EXPECT_EQ(engine->hints.back(), std::nullopt);
}

TEST_F(DualStreamTest, LostWindowsEndTheStreamWithTheIncompleteSentence) {
  engine->fail = true;
  DualStreamMeetingTranscriber transcriber(engine, "en", audio);
  const auto stream = transcriber.transcribeStream(chunks({{ChunkSource::you, 16000}}), DocumentID("doc_e"));
  try {
    readAll(stream);
    FAIL() << "expected the incomplete sentence";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message(),
              "meeting transcript is incomplete: 1 of 1 audio windows could not be transcribed \u2014 engine broke");
  }
}

TEST_F(DualStreamTest, AnUnsavableRecordingSaysSoInsteadOfEndingQuietly) {
  std::filesystem::create_directories(support.path());
  std::ofstream(support.path() / "meeting_sessions") << "not a folder";
  DualStreamMeetingTranscriber transcriber(engine, "en", audio);
  auto input = chunks({{ChunkSource::you, 16000}, {ChunkSource::others, 16000}});
  const auto stream = transcriber.transcribeStream(input, DocumentID("doc_f"));
  try {
    readAll(stream);
    FAIL() << "expected the unsaved-audio sentence";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message().rfind("the meeting audio could not be saved to disk \u2014 ", 0), 0u) << error.message();
  }
  EXPECT_TRUE(input->isTerminated());  // every chunk was taken off the capture
  EXPECT_TRUE(audio.openFailure().has_value());
  EXPECT_TRUE(engine->hints.empty());
}

}  // namespace
}  // namespace tessary::live
