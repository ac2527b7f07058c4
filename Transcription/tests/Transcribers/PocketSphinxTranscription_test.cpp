// The transcribers over the real PocketSphinx toolkit, on speech the test
// makes with espeak-ng. Tolerant checks: a few robust words, ordered times.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Text/Text.h"
#include "StreamTestSupport.h"
#include "Transcription/Toolkit/PocketSphinxToolkit.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"
#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"
#include "Transcription/tests/Toolkit/SpeechFixtures.h"

namespace tessary {
namespace {

using namespace testing;

std::string lowerText(const std::vector<Segment>& segments) {
  std::string text;
  for (const auto& segment : segments) text += text::lowercased(segment.text) + " ";
  return text;
}

class PocketSphinxTranscriptionTest : public ::testing::Test {
 protected:
  std::shared_ptr<speechkit::SpeechToolkit> toolkit = speechkit::makePocketSphinxToolkit();
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  std::shared_ptr<UnifiedModel> unifiedModel = std::make_shared<UnifiedModel>(toolkit, scheduler);
  std::shared_ptr<NemotronModel> nemotronModel = std::make_shared<NemotronModel>(toolkit, scheduler);
  const DocumentID document{"doc_1"};
};

TEST_F(PocketSphinxTranscriptionTest, BatchMakesTimedSegmentsSplitAtThePause) {
  const auto& samples = SpeechFixtures::shared().twoPhrases();
  const PCMBuffer buffer{samples, AudioFormat::pcm16kMono()};
  const auto segments = RoutedTranscriber(560, unifiedModel, nemotronModel)
                            .transcribeBatch(buffer, document, LanguageHint{Language("en")});
  ASSERT_EQ(segments.size(), 2u) << lowerText(segments);
  EXPECT_TRUE(segments[0].text.ends_with('.')) << segments[0].text;
  EXPECT_LT(*segments[0].tsEnd, *segments[1].tsStart);
  double previous = 0;
  for (const auto& segment : segments) {
    ASSERT_TRUE(segment.words);
    for (const Word& word : *segment.words) {
      EXPECT_LE(previous, word.start);
      EXPECT_LT(word.start, word.end);
      previous = word.end;
    }
  }
  EXPECT_LE(previous, buffer.duration() + 0.05);
  const std::string text = lowerText(segments);
  const std::vector<std::string> robust = {"thank", "much", "call", "tomorrow"};
  const auto found = std::count_if(robust.begin(), robust.end(), [&](const std::string& word) {
    return text.find(word) != std::string::npos;
  });
  EXPECT_GE(found, 2) << text;
  EXPECT_TRUE(leaseReturned(*scheduler));
}

TEST_F(PocketSphinxTranscriptionTest, StreamingEndsWithTheSameTextAsTheBatch) {
  const auto& samples = SpeechFixtures::shared().twoPhrases();
  std::vector<PCMChunk> chunks;
  for (std::size_t start = 0; start < samples.size(); start += 3200) {
    const std::size_t end = std::min(samples.size(), start + 3200);
    chunks.push_back(PCMChunk{
        {samples.begin() + start, samples.begin() + end}, AudioFormat::pcm16kMono(), 0, ChunkSource::mixed});
  }
  RoutedTranscriber routed(560, unifiedModel, nemotronModel);
  const auto streamed = collect(routed.transcribeStream(chunksOf(chunks), "en"));
  ASSERT_FALSE(streamed.error) << streamed.errorText();
  ASSERT_GE(streamed.items.size(), 2u);
  EXPECT_TRUE(streamed.items.back().isFinal);

  const auto segments = routed.transcribeBatch(PCMBuffer{samples, AudioFormat::pcm16kMono()}, document,
                                               LanguageHint{Language("en")});
  std::string batchText;
  for (const auto& segment : segments) batchText += (batchText.empty() ? "" : " ") + segment.text;
  EXPECT_EQ(streamed.items.back().text, batchText);
}

TEST_F(PocketSphinxTranscriptionTest, LanguagesWithoutAnInstalledModelAreUnavailable) {
  const auto german =
      collect(UnifiedTranscriber(UnifiedLanguage::de, unifiedModel).transcribeStream(chunksOf({})));
  ASSERT_TRUE(german.error);
  EXPECT_EQ(german.errorText(), "The speech model is not available on this computer (missing: everything)");

  const PCMBuffer buffer{std::vector<float>(16000, 0.f), AudioFormat::pcm16kMono()};
  EXPECT_THROW(RoutedTranscriber(560, unifiedModel, nemotronModel)
                   .transcribeBatch(buffer, document, LanguageHint{Language("ja")}),
               SpeechModelUnavailable);
  EXPECT_FALSE(UnifiedTranscriber(UnifiedLanguage::fr, unifiedModel).prewarm());
}

TEST_F(PocketSphinxTranscriptionTest, SystemTranscriberReturnsOneSegmentOverTheBuffer) {
  const auto& samples = SpeechFixtures::shared().quickBrownFox();
  const PCMBuffer buffer{samples, AudioFormat::pcm16kMono()};
  const auto segments = SpeechAnalyzerTranscriber(toolkit).transcribeBatch(buffer, document, std::nullopt);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].tsEnd, buffer.duration());
  const std::string text = lowerText(segments);
  EXPECT_TRUE(text.find("fox") != std::string::npos || text.find("lazy") != std::string::npos) << text;
}

}  // namespace
}  // namespace tessary
