// Recognition of synthetic speech with the installed PocketSphinx model. The
// checks are tolerant: synthetic speech is not always heard word for word, so
// they look for a few robust words and for the shape of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "Core/Text/Text.h"
#include "SpeechFixtures.h"
#include "Transcription/Toolkit/PocketSphinxToolkit.h"

namespace tessary::speechkit {
namespace {

using tessary::testing::SpeechFixtures;

// The words in lower case without their full stops.
std::vector<std::string> plainWords(const std::vector<TokenTiming>& tokens) {
  std::vector<std::string> result;
  for (const auto& word : wordTimings(tokens)) {
    std::string text = text::lowercased(word.word);
    if (text.ends_with('.')) text.pop_back();
    result.push_back(text);
  }
  return result;
}

int countFound(const std::vector<std::string>& words, std::initializer_list<const char*> wanted) {
  return static_cast<int>(std::count_if(wanted.begin(), wanted.end(), [&](const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  }));
}

void expectOrderedTimes(const std::vector<TokenTiming>& tokens, double duration) {
  double previousStart = 0;
  for (const auto& token : tokens) {
    EXPECT_LE(previousStart, token.start) << token.token;
    EXPECT_LT(token.start, token.end) << token.token;
    EXPECT_LE(token.end, duration + 0.05) << token.token;
    previousStart = token.start;
  }
}

double durationOf(const std::vector<float>& samples) {
  return static_cast<double>(samples.size()) / 16000.0;
}

class PocketSphinxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { toolkit = makePocketSphinxToolkit(); }
  static void TearDownTestSuite() {
    transcripts.clear();
    offlineRecognizer.reset();
    toolkit.reset();
  }

  std::filesystem::path englishFolder() const { return *toolkit->installedModelReadiness("en").directory(); }

  // Decoding is slow enough to do once per recording.
  TimedTranscript offline(const std::vector<float>& samples) {
    if (!offlineRecognizer) {
      offlineRecognizer = toolkit->makeOfflineRecognizer({}, EncoderPrecision::int8);
      offlineRecognizer->loadModels(englishFolder());
    }
    auto& cached = transcripts[&samples];
    if (!cached) cached = offlineRecognizer->transcribeWithTimings(samples);
    return *cached;
  }

  static inline std::shared_ptr<SpeechToolkit> toolkit;
  static inline std::shared_ptr<OfflineRecognizer> offlineRecognizer;
  static inline std::map<const std::vector<float>*, std::optional<TimedTranscript>> transcripts;
};

TEST_F(PocketSphinxTest, TheInstalledEnglishModelServesEnglishAndDetection) {
  EXPECT_EQ(toolkit->installedModelReadiness("en"),
            AssetReadiness::ready("/usr/share/pocketsphinx/model/en-us"));
  EXPECT_EQ(toolkit->installedModelReadiness("auto"), toolkit->installedModelReadiness("en-GB"));
  EXPECT_EQ(toolkit->installedModelReadiness("de"), AssetReadiness::missing());
}

TEST_F(PocketSphinxTest, OfflineRecognitionHearsTheSentenceWithOrderedTimes) {
  const auto& samples = SpeechFixtures::shared().quickBrownFox();
  const TimedTranscript transcript = offline(samples);
  const auto words = plainWords(transcript.tokenTimings);
  EXPECT_GE(countFound(words, {"brown", "fox", "over", "lazy", "dog"}), 2) << transcript.text;
  expectOrderedTimes(transcript.tokenTimings, durationOf(samples));
  // One sentence: a capital letter first, a full stop last.
  ASSERT_FALSE(transcript.text.empty());
  EXPECT_EQ(transcript.text, text::uppercased(transcript.text.substr(0, 1)) + transcript.text.substr(1));
  EXPECT_TRUE(transcript.text.ends_with('.')) << transcript.text;
  EXPECT_EQ(std::count(transcript.text.begin(), transcript.text.end(), '.'), 1) << transcript.text;
}

TEST_F(PocketSphinxTest, APauseEndsASentence) {
  const auto& samples = SpeechFixtures::shared().twoPhrases();
  const TimedTranscript transcript = offline(samples);
  const auto words = wordTimings(transcript.tokenTimings);
  // The phrase before the 1.2 s break ends with a full stop; the next starts
  // with a capital letter, after the break.
  const auto stop =
      std::find_if(words.begin(), words.end(), [](const auto& w) { return w.word.ends_with('.'); });
  ASSERT_NE(stop, words.end()) << transcript.text;
  ASSERT_NE(stop + 1, words.end()) << transcript.text;
  EXPECT_GT((stop + 1)->start - stop->end, 0.8) << transcript.text;
  EXPECT_TRUE(text::uppercased((stop + 1)->word.substr(0, 1)) == (stop + 1)->word.substr(0, 1))
      << transcript.text;
  EXPECT_GE(countFound(plainWords(transcript.tokenTimings), {"thank", "very", "much", "call", "tomorrow"}), 3)
      << transcript.text;
}

TEST_F(PocketSphinxTest, StreamingHandsOutEachSettledTokenOnceAndAgreesWithOffline) {
  const auto& samples = SpeechFixtures::shared().twoPhrases();
  const TimedTranscript expected = offline(samples);

  auto recognizer = toolkit->makeStreamingRecognizer({}, EncoderPrecision::int8);
  recognizer->loadModels(englishFolder());
  recognizer->reset();
  std::vector<TokenTiming> taken;
  bool sawPartial = false;
  for (std::size_t start = 0; start < samples.size(); start += 1600) {
    const std::size_t end = std::min(samples.size(), start + 1600);
    recognizer->append(
        PCMBuffer{{samples.begin() + start, samples.begin() + end}, AudioFormat::pcm16kMono()});
    recognizer->processBufferedAudio();
    sawPartial = sawPartial || !recognizer->partialTranscript().empty();
    for (auto& token : recognizer->takeTokenTimings()) taken.push_back(std::move(token));
  }
  // Tokens settle at the pause, before the end of the audio.
  EXPECT_FALSE(taken.empty());
  EXPECT_TRUE(sawPartial);
  const std::string finalText = recognizer->finish();
  for (auto& token : recognizer->takeTokenTimings()) taken.push_back(std::move(token));
  EXPECT_TRUE(recognizer->takeTokenTimings().empty());
  EXPECT_EQ(finalText, expected.text);
  EXPECT_EQ(taken, expected.tokenTimings);

  recognizer->reset();
  EXPECT_EQ(recognizer->partialTranscript(), "");
}

TEST_F(PocketSphinxTest, MultilingualRecognizerReportsPartialsAndFinalTimings) {
  const auto& samples = SpeechFixtures::shared().quickBrownFox();
  auto recognizer = toolkit->makeMultilingualStreamingRecognizer();
  recognizer->loadModels(englishFolder());
  recognizer->reset();
  recognizer->setLanguage(std::nullopt);
  std::vector<std::string> partials;
  recognizer->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
  for (std::size_t start = 0; start < samples.size(); start += 8000) {
    recognizer->process(
        std::span(samples).subspan(start, std::min<std::size_t>(8000, samples.size() - start)));
  }
  const TimedTranscript transcript = recognizer->finishWithTokenTimings();
  EXPECT_FALSE(partials.empty());
  EXPECT_EQ(transcript, offline(samples));
}

TEST_F(PocketSphinxTest, SystemRecognizerDeliversSettledSentencesThenTheFinalText) {
  auto& speech = toolkit->systemSpeech();
  EXPECT_EQ(speech.authorizationStatus(), SpeechAuthorizationStatus::authorized);
  const auto locales = speech.supportedLocales();
  ASSERT_EQ(locales.size(), 1u);
  EXPECT_EQ(locales[0], (SpeechLocale{"en_US", "en"}));
  EXPECT_FALSE(speech.makeRecognizer(SpeechLocale::fromIdentifier("de_DE")));

  const auto recognizer = speech.makeRecognizer(SpeechLocale::fromIdentifier("en_GB"));
  ASSERT_TRUE(recognizer);
  EXPECT_TRUE(recognizer->isAvailable());
  const auto& samples = SpeechFixtures::shared().twoPhrases();
  auto request = std::make_shared<SpeechAudioBufferRequest>();
  request->shouldReportPartialResults = true;

  std::mutex mutex;
  std::condition_variable done;
  std::vector<SpeechRecognitionResult> results;
  const auto task = recognizer->recognitionTask(request, [&](const auto& result, std::exception_ptr error) {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(error);
    if (result) results.push_back(*result);
    done.notify_all();
  });
  for (std::size_t start = 0; start < samples.size(); start += 4000) {
    const std::size_t end = std::min(samples.size(), start + 4000);
    request->append(PCMBuffer{{samples.begin() + start, samples.begin() + end}, AudioFormat::pcm16kMono()});
  }
  request->endAudio();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60),
                            [&] { return !results.empty() && results.back().isFinal; }));
  // The first sentence settles at the pause; every partial begins the final.
  ASSERT_GE(results.size(), 2u);
  const std::string finalText = results.back().formattedString;
  EXPECT_EQ(finalText, offline(samples).text);
  for (std::size_t i = 0; i + 1 < results.size(); ++i) {
    EXPECT_FALSE(results[i].isFinal);
    EXPECT_TRUE(finalText.starts_with(results[i].formattedString)) << results[i].formattedString;
  }
}

}  // namespace
}  // namespace tessary::speechkit
