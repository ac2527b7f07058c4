#include "Transcription/Transcribers/UnifiedTranscriber.h"

#include <gtest/gtest.h>

#include "Core/Runtime/Task.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "FakeSpeechToolkit.h"
#include "StreamTestSupport.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"

namespace tessary {
namespace {

using namespace testing;

class UnifiedTranscriberTest : public ::testing::Test {
 protected:
  files::testing::TemporaryFolder root;
  std::shared_ptr<FakeSpeechToolkit> toolkit = std::make_shared<FakeSpeechToolkit>(root.path());
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  std::shared_ptr<UnifiedModel> model = std::make_shared<UnifiedModel>(toolkit, scheduler);
  const DocumentID document{"doc_1"};

  UnifiedTranscriber transcriber(UnifiedLanguage language = UnifiedLanguage::en) {
    return UnifiedTranscriber(language, model);
  }
};

TEST_F(UnifiedTranscriberTest, StreamWithoutChunksYieldsOneEmptyFinalElement) {
  const auto result = collect(transcriber().transcribeStream(chunksOf({})));
  EXPECT_FALSE(result.error);
  ASSERT_EQ(result.items.size(), 1u);
  EXPECT_EQ(result.items[0], (PartialSegment{"", true, std::nullopt, std::nullopt}));
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(UnifiedTranscriberTest, StreamSkipsEmptyChunksAndRepeatsAndAlwaysEndsWithTheFinalText) {
  toolkit->unified->partials = {"  hello ", "hello", "hello world\n", ""};
  toolkit->unified->finalText = " hello world ";
  const auto result = collect(transcriber().transcribeStream(
      chunksOf({chunkOf(0), chunkOf(160), chunkOf(160), chunkOf(0), chunkOf(160), chunkOf(160)})));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.texts(), (std::vector<std::string>{"hello", "hello world", "hello world"}));
  EXPECT_FALSE(result.items[1].isFinal);
  EXPECT_TRUE(result.items[2].isFinal);
  EXPECT_EQ(toolkit->log->count("live.append:160"), 4);
  EXPECT_EQ(toolkit->log->count("live.append:0"), 0);
  // Reset before and after the stream.
  EXPECT_EQ(toolkit->log->count("live.reset:en"), 2);
}

TEST_F(UnifiedTranscriberTest, StreamFailuresAreReportedByKind) {
  toolkit->installed = [](std::string_view) { return AssetReadiness::missing(); };
  auto missing = collect(transcriber().transcribeStream(chunksOf({chunkOf(160)})));
  ASSERT_TRUE(missing.error);
  EXPECT_THROW(std::rethrow_exception(missing.error), UnifiedSpeechUnavailable);
  EXPECT_TRUE(missing.items.empty());
  EXPECT_TRUE(leaseReturned(*scheduler));

  toolkit->installed = [&](std::string_view) { return AssetReadiness::ready(root / "model"); };
  toolkit->unified->onProcess = [] { throw std::runtime_error("decoder broke"); };
  const auto broken = collect(transcriber().transcribeStream(chunksOf({chunkOf(160)})));
  EXPECT_EQ(broken.errorText(), "Unsupported: Unified streaming failed: decoder broke");
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(UnifiedTranscriberTest, ConsumerLeavingCancelsTheStreamAndReturnsItsLease) {
  auto input = Channel<PCMChunk>::make();
  input->send(chunkOf(160));
  toolkit->unified->partials = {"one"};
  const auto stream = transcriber().transcribeStream(input);
  ASSERT_EQ(stream->next()->text, "one");
  stream->cancel();
  // The task's read of the input is cancelled, which ends the input too.
  EXPECT_TRUE(eventually([&] { return input->isTerminated(); }));
  EXPECT_TRUE(leaseReturned(*scheduler));
  EXPECT_EQ(toolkit->log->count("live.finish"), 0);
  EXPECT_FALSE(model->liveRecognizer(UnifiedLanguage::en)->useGate()->isHeld());
}

TEST_F(UnifiedTranscriberTest, AStreamWaitsWhileAnotherCallerHoldsTheSharedRecognizer) {
  auto held = model->liveRecognizer(UnifiedLanguage::en)->useGate()->acquire();
  toolkit->log->clear();
  const auto stream = transcriber().transcribeStream(chunksOf({chunkOf(160)}));
  auto reader = spawn([stream] { return collect(stream); });
  EXPECT_FALSE(
      eventually([&] { return toolkit->log->count("live.reset:en") > 0; }, std::chrono::milliseconds(100)));
  toolkit->log->add("holder.released");
  held.release();
  EXPECT_FALSE(reader.get().error);
  const auto calls = toolkit->log->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "holder.released");
}

TEST_F(UnifiedTranscriberTest, BatchRefusesShortBuffersBeforeTouchingTheModel) {
  const PCMBuffer shortBuffer{std::vector<float>(1599, 0.f), AudioFormat::pcm16kMono()};
  try {
    transcriber().transcribeBatch(shortBuffer, document, std::nullopt);
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::invalidInput("No audio to transcribe (buffer too short)"));
  }
  EXPECT_TRUE(toolkit->log->calls().empty());

  toolkit->unified->finalText = "";
  const PCMBuffer minimal{std::vector<float>(1600, 0.f), AudioFormat::pcm16kMono()};
  const auto segments = transcriber().transcribeBatch(minimal, document, std::nullopt);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "");
  EXPECT_EQ(segments[0].tsEnd, 0.1);
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(UnifiedTranscriberTest, BatchLanguageComesFromTheHintUnlessItRoutesElsewhere) {
  const PCMBuffer buffer{std::vector<float>(1600, 0.f), AudioFormat::pcm16kMono()};
  struct Case {
    std::optional<std::string> hint;
    std::string language;
  };
  const Case cases[] = {{std::nullopt, "auto"}, {"ja", "de"}, {"fr", "fr"}, {"ko", "auto"}};
  for (const Case& c : cases) {
    toolkit->log->clear();
    const auto hint =
        c.hint ? std::optional<LanguageHint>(LanguageHint{Language(*c.hint)}) : std::optional<LanguageHint>();
    transcriber(UnifiedLanguage::de).transcribeBatch(buffer, document, hint);
    EXPECT_EQ(toolkit->log->count("offline.transcribe:" + c.language + ":1600"), 1)
        << c.hint.value_or("none");
  }
}

TEST_F(UnifiedTranscriberTest, BatchGroupsWordTimingsIntoSegments) {
  toolkit->unified->finalText = "Hello there. Again.";
  toolkit->unified->tokens = {token(" Hel", 0.0, 0.2), token("lo", 0.2, 0.4), token(" there.", 0.5, 0.9),
                              token(" Again.", 2.0, 2.4)};
  const PCMBuffer buffer{std::vector<float>(48000, 0.f), AudioFormat::pcm16kMono()};
  const auto segments = transcriber().transcribeBatch(buffer, document, std::nullopt);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].text, "Hello there.");
  EXPECT_EQ(*segments[0].words, (std::vector<Word>{{"Hello", 0.0, 0.4}, {"there.", 0.5, 0.9}}));
  EXPECT_EQ(segments[1].text, "Again.");
}

TEST_F(UnifiedTranscriberTest, RehearTrimsWordsAndKeepsLanguageTags) {
  toolkit->unified->tokens = {token(" hi<en-US>", 0.0, 0.3), token(" ", 0.3, 0.4), token(" you", 0.5, 0.7)};
  const std::vector<float> samples(100, 0.f);
  EXPECT_EQ(transcriber().rehear(samples),
            (std::vector<TimedWord>{{"hi<en-US>", 0.0, 0.3}, {"you", 0.5, 0.7}}));
  EXPECT_FALSE(scheduler->leaseInForce());
}

TEST_F(UnifiedTranscriberTest, PrewarmLoadsBothRecognizersOnlyWhenTheFilesAreInPlace) {
  toolkit->installed = [](std::string_view) { return AssetReadiness::partial({"en-us.lm.bin"}); };
  EXPECT_FALSE(transcriber().prewarm());
  EXPECT_EQ(toolkit->log->calls(), std::vector<std::string>{"installed:en"});

  toolkit->installed = [&](std::string_view) { return AssetReadiness::ready(root / "model"); };
  EXPECT_TRUE(transcriber().prewarm());
  EXPECT_EQ(toolkit->log->count("live.load:en:model"), 1);
  EXPECT_EQ(toolkit->log->count("offline.load:en"), 1);

  toolkit->unified->failLoad = true;
  EXPECT_FALSE(transcriber(UnifiedLanguage::fr).prewarm());
}

TEST_F(UnifiedTranscriberTest, RecognizersAreCachedUntilUnloaded) {
  collect(transcriber().transcribeStream(chunksOf({})));
  collect(transcriber().transcribeStream(chunksOf({})));
  EXPECT_EQ(toolkit->log->count("make.live:en:2"), 1);
  EXPECT_TRUE(scheduler->residentRoles().contains(ResourceRole::asr));
  model->unload();
  collect(transcriber().transcribeStream(chunksOf({})));
  EXPECT_EQ(toolkit->log->count("make.live:en:2"), 2);
}

TEST(MonoPCMBufferTest, HoldsExactlyTheSamplesAndNothingForNone) {
  EXPECT_FALSE(monoPCMBuffer({}));
  const std::vector<float> samples = {0.5f, -0.25f};
  const auto buffer = monoPCMBuffer(samples);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->samples, samples);
  EXPECT_EQ(buffer->format, AudioFormat::pcm16kMono());
}

}  // namespace
}  // namespace tessary
