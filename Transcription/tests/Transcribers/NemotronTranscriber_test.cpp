#include "Transcription/Transcribers/NemotronTranscriber.h"

#include <gtest/gtest.h>

#include "Core/tests/Files/TemporaryFolder.h"
#include "FakeSpeechToolkit.h"
#include "StreamTestSupport.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"

namespace tessary {
namespace {

using namespace testing;

class NemotronTranscriberTest : public ::testing::Test {
 protected:
  files::testing::TemporaryFolder root;
  std::shared_ptr<FakeSpeechToolkit> toolkit = std::make_shared<FakeSpeechToolkit>(root.path());
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  std::shared_ptr<NemotronModel> model = std::make_shared<NemotronModel>(toolkit, scheduler);
  const DocumentID document{"doc_1"};

  NemotronTranscriber transcriber(std::int64_t chunkMs = 560) { return NemotronTranscriber(chunkMs, model); }
  static PCMBuffer samples(std::size_t count) {
    return {std::vector<float>(count, 0.f), AudioFormat::pcm16kMono()};
  }
  static std::optional<LanguageHint> hint(const char* code) { return LanguageHint{Language(code)}; }
};

TEST_F(NemotronTranscriberTest, BatchFeedsThirtySecondWindowsAndSetsTheLocale) {
  transcriber().transcribeBatch(samples(480000), document, std::nullopt);
  transcriber().transcribeBatch(samples(480001), document, hint("de"));
  EXPECT_EQ(toolkit->log->count("nemotron.process:480000"), 2);
  EXPECT_EQ(toolkit->log->count("nemotron.process:1"), 1);
  const auto calls = toolkit->log->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "nemotron.language:none"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "nemotron.language:de-DE"), 1);
  EXPECT_EQ(toolkit->log->count("nemotron.reset"), 4);
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(NemotronTranscriberTest, BatchRefusesShortBuffersAndFallsBackToTheCleanedText) {
  try {
    transcriber().transcribeBatch(samples(1599), document, std::nullopt);
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message(), "No audio to transcribe (buffer too short)");
  }
  EXPECT_FALSE(scheduler->leaseInForce());

  toolkit->nemotron->finalText = " <ja-JP> ";
  toolkit->nemotron->tokens = {token(" <ja-JP>", 0.0, 0.1)};
  const auto segments = transcriber().transcribeBatch(samples(1600), document, hint("ja"));
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "");
  EXPECT_EQ(segments[0].tsStart, 0.0);
  EXPECT_EQ(segments[0].tsEnd, 0.1);
}

TEST_F(NemotronTranscriberTest, StreamCleansPartialsLeavesOutEmptyOnesAndAlwaysSendsTheFinal) {
  toolkit->nemotron->partials = {"<ja-JP>", "konnichiwa <ja-JP> ", "konnichiwa"};
  toolkit->nemotron->finalText = "";
  const auto result =
      collect(transcriber().transcribeStream(chunksOf({chunkOf(10), chunkOf(10), chunkOf(10)}), "ja"));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.texts(), (std::vector<std::string>{"konnichiwa", "konnichiwa", ""}));
  EXPECT_TRUE(result.items.back().isFinal);
  EXPECT_FALSE(result.items.back().tsStart);
  EXPECT_EQ(toolkit->log->count("nemotron.language:ja"), 1);
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(NemotronTranscriberTest, StreamingCapsTheChunkLengthAndBatchDoesNot) {
  const auto engine = transcriber(2240);
  EXPECT_EQ(engine.streamVariant("de").subdirectory(), "latin/1120ms");
  EXPECT_EQ(engine.batchVariant(hint("de")).subdirectory(), "latin/2240ms");
  EXPECT_EQ(engine.batchVariant(std::nullopt).subdirectory(), "multilingual/2240ms");
  EXPECT_EQ(engine.batchVariant(hint("ko")).subdirectory(), "multilingual/2240ms");

  collect(NemotronTranscriber(2240, model).transcribeStream(chunksOf({}), "de"));
  transcriber(2240).transcribeBatch(samples(1600), document, hint("de"));
  EXPECT_EQ(toolkit->log->count("download.variant:de:1120:default:encoder"), 1);
  EXPECT_EQ(toolkit->log->count("download.variant:de-DE:2240:default:encoder"), 1);
}

TEST_F(NemotronTranscriberTest, StreamFailuresAreReportedByKind) {
  toolkit->installed = [](std::string_view) { return AssetReadiness::missing(); };
  const auto missing = collect(transcriber().transcribeStream(chunksOf({chunkOf(10)}), "ja"));
  ASSERT_TRUE(missing.error);
  try {
    std::rethrow_exception(missing.error);
  } catch (const SpeechModelUnavailable& error) {
    EXPECT_EQ(error.variant().subdirectory(), "multilingual/560ms");
  }
  EXPECT_TRUE(leaseReturned(*scheduler));

  toolkit->installed = [&](std::string_view) { return AssetReadiness::ready(root / "installed"); };
  toolkit->nemotron->failLoad = true;
  const auto broken = collect(transcriber().transcribeStream(chunksOf({chunkOf(10)}), "ja"));
  EXPECT_EQ(broken.errorText(), "Unsupported: Nemotron streaming failed: load failed");
  EXPECT_TRUE(leaseReturned(*scheduler));
  // Nothing half-loaded stays cached.
  toolkit->nemotron->failLoad = false;
  EXPECT_TRUE(transcriber().prewarm("ja"));
}

TEST_F(NemotronTranscriberTest, RecognizersAreReusedUntilUnloaded) {
  transcriber().transcribeBatch(samples(1600), document, hint("ja"));
  transcriber().transcribeBatch(samples(1600), document, hint("ja"));
  EXPECT_EQ(toolkit->log->count("make.nemotron"), 1);
  model->unload();
  transcriber().transcribeBatch(samples(1600), document, hint("ja"));
  EXPECT_EQ(toolkit->log->count("make.nemotron"), 2);
}

TEST_F(NemotronTranscriberTest, PrewarmReportsFailureAsFalse) {
  toolkit->installed = [](std::string_view) { return AssetReadiness::missing(); };
  EXPECT_FALSE(transcriber().prewarm("ja"));
  EXPECT_FALSE(scheduler->leaseInForce());
}

}  // namespace
}  // namespace tessary
