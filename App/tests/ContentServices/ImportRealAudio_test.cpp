// The import pipeline over real speech: espeak-ng and sox make a recording of
// a little over two minutes, which the capture module's decoder reads block
// by block; the transcriber is a stand-in that records the pieces it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "App/ContentServices/LiveAudioDecoder.h"
#include "Capture/Decoding/FileDecoding.h"
#include "Capture/tests/Wav/ToolRun.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Pipelines/Recording/ImportPipeline.h"
#include "Pipelines/tests/Support/FakeDocumentStore.h"

namespace tessary {
namespace {

using capture::testing::runTool;
using capture::testing::shellQuoted;

class PieceRecorder final : public SpeechTranscribing {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& id,
                                       const std::optional<Language>&) override {
    pieces.push_back(buffer.samples.size());
    return {
        Segment{.id = SegmentID::make(), .documentID = id, .tsStart = 0.5, .tsEnd = 1.0, .text = "words"}};
  }
  SegmentStream transcribeStream(ChunkStream, const DocumentID&) override {
    return finishedChannel<Segment>();
  }
  std::vector<std::size_t> pieces;
};

float frameEnergy(const std::vector<float>& samples, std::size_t start) {
  float energy = 0;
  for (std::size_t i = start; i < start + 320; ++i) energy += samples[i] * samples[i];
  return energy;
}

TEST(ImportRealAudioTest, ATwoMinuteRecordingIsCutAtItsQuietestFrameBeforeTwoMinutes) {
  files::testing::TemporaryFolder folder;
  const auto speech = folder / "speech.wav";
  const auto recording = folder / "Standup recording.wav";
  for (const std::string& command : {"espeak-ng -v en-us -s 160 -w " + shellQuoted(speech.string()) +
                                         " 'the quick brown fox jumps over the lazy dog'",
                                     "sox " + shellQuoted(speech.string()) + " " +
                                         shellQuoted(recording.string()) + " pad 0 0.4 repeat 40"}) {
    const auto result = runTool(command);
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
  }
  std::vector<float> samples;
  for (const PCMChunk& chunk : AudioPCM::decodeFile(recording)) {
    samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
  }
  ASSERT_GT(samples.size(), ImportPipeline::kWindowSamples + 16000);
  ASSERT_LT(samples.size(), 2 * ImportPipeline::kWindowSamples);
  EXPECT_EQ(LiveAudioDecoder().decodeFile(recording).samples, samples);

  auto transcriber = std::make_shared<PieceRecorder>();
  auto store = std::make_shared<pipelines::testing::FakeDocumentStore>();
  std::vector<double> progress;
  ImportPipeline pipeline(std::make_shared<LiveAudioDecoder>(), transcriber, store,
                          [] { return Date::fromReferenceSeconds(1); });
  const auto replay = folder / "replays" / "standup.wav";
  pipeline.run(recording, VocabularySnapshot::none(), Language("en"), replay,
               [&](double value) { progress.push_back(value); });

  // Two pieces that together are the whole recording.
  ASSERT_EQ(transcriber->pieces.size(), 2u);
  const std::size_t cut = transcriber->pieces[0];
  EXPECT_EQ(cut + transcriber->pieces[1], samples.size());

  // The cut is the centre of the first quietest 20 ms frame of the two seconds before 2:00.
  const std::size_t searchStart = ImportPipeline::kWindowSamples - ImportPipeline::kCutSearchSpan;
  ASSERT_GE(cut, searchStart + 160);
  ASSERT_LE(cut, ImportPipeline::kWindowSamples - 160);
  ASSERT_EQ((cut - 160 - searchStart) % 320, 0u);
  const float chosen = frameEnergy(samples, cut - 160);
  for (std::size_t frame = searchStart; frame + 320 <= ImportPipeline::kWindowSamples; frame += 320) {
    if (frame < cut - 160) {
      EXPECT_GT(frameEnergy(samples, frame), chosen) << "an earlier frame is as quiet: " << frame;
    } else {
      EXPECT_GE(frameEnergy(samples, frame), chosen) << frame;
    }
  }
  const float loudest = [&] {
    float top = 0;
    for (std::size_t f = 0; f + 320 <= samples.size(); f += 320) top = std::max(top, frameEnergy(samples, f));
    return top;
  }();
  EXPECT_LT(chosen, loudest / 100);

  // Segment times of the second piece start at the cut.
  ASSERT_EQ(store->appended.size(), 2u);
  EXPECT_DOUBLE_EQ(*store->appended[1].tsStart, static_cast<double>(cut) / 16000.0 + 0.5);
  EXPECT_EQ(store->appended[1].idx, 1);

  // 0, one rising figure per block of at most 0.88, then 0.9 and 1.
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front(), 0.0);
  for (std::size_t i = 1; i + 2 < progress.size(); ++i) {
    EXPECT_LE(progress[i], 0.88);
    EXPECT_GE(progress[i], progress[i - 1]);
  }
  EXPECT_GT(progress[progress.size() - 3], 0.85);
  EXPECT_EQ(progress[progress.size() - 2], 0.9);
  EXPECT_EQ(progress.back(), 1.0);

  const Document& document = store->documents.at(0);
  EXPECT_EQ(document.title, "Standup recording");
  EXPECT_EQ(document.origFilename, "Standup recording.wav");
  EXPECT_DOUBLE_EQ(*document.duration, static_cast<double>(samples.size()) / 16000.0);
  EXPECT_TRUE(std::filesystem::is_regular_file(replay));
  EXPECT_GT(std::filesystem::file_size(replay), samples.size());
}

}  // namespace
}  // namespace tessary
