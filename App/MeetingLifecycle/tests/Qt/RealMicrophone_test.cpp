// A dictation through the delegate from the test PulseAudio daemon's
// microphone: spoken words (espeak-ng) come through the capture session into
// the streamed transcription and reach the finish. The transcriber stands in
// for the speech model: it reports a piece for every voiced chunk.
#include <qcoro/qcorotask.h>

#include "Capture/Live/PulseAudioCaptureBackend.h"
#include "Capture/tests/Live/LiveAudioTestSupport.h"
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

struct MicrophoneDictation : DictationServices {
  std::optional<dictation::DictationIssue> requiredModelsIssue() override { return std::nullopt; }
  AssetReadiness speechModelReadiness() override { return AssetReadiness::ready("/models/speech"); }
  std::string dictationLanguage() override { return "en"; }
  VocabularySnapshot vocabulary() override { return VocabularySnapshot::none(); }
  std::string frontApplication() override { return ""; }
  bool accessibilityTrusted() override { return false; }
  bool canTypeLive() override { return false; }
  int microphoneAuthorization() override { return 3; }
  PCMChunkStream openMicrophone() override {
    auto stream = session->startDictation();
    session->waitForDevices();
    if (!session->isRunning()) throw std::runtime_error("the microphone did not open");
    return stream;
  }
  void transcribe(PCMChunkStream chunks, const std::string&,
                  const std::function<void(const std::string&, bool)>& piece) override {
    int voiced = 0;
    while (auto chunk = chunks->next()) {
      double sum = 0;
      for (const float s : chunk->samples) sum += double(s) * s;
      if (!chunk->samples.empty() && std::sqrt(sum / double(chunk->samples.size())) > 0.02) {
        piece("heard " + std::to_string(++voiced), false);
      }
    }
    if (voiced > 0) piece("heard " + std::to_string(voiced), true);
  }
  bool isSpeechModelUnavailable(std::exception_ptr) override { return false; }
  void resetTyped() override {}
  void typeLive(const std::string&) override {}
  std::string typed() override { return {}; }
  void stopMicrophone() override { session->stop(); }
  dictation::DictationResult cleanup(const std::string& text, const std::string&) override {
    return {"Raw", CleanupState::bypassed, ""};
  }
  void anchorTypedText(std::size_t) override {}
  void placeOnClipboard(const std::string&) override {}
  bool paste(const std::string& text, const std::string&) override {
    std::lock_guard lock(mutex);
    pasted.push_back(text);
    return true;
  }
  SourceApplication sourceApplication(const std::string&) override { return {}; }
  std::optional<dictation::DictationSaveReport> save(const std::string&, const std::string& text,
                                                      const dictation::DictationResult&, double,
                                                      const SourceApplication&) override {
    std::lock_guard lock(mutex);
    saved.push_back(text);
    return dictation::DictationSaveReport{};
  }
  void announceDictation(const std::string&) override {}
  bool feedAppDictations() override { return false; }
  void extractMemory(const std::string&) override {}
  std::vector<std::string> saves() {
    std::lock_guard lock(mutex);
    return saved;
  }

  std::shared_ptr<CaptureSession> session =
      CaptureSession::make(std::make_shared<PulseAudioCaptureBackend>(4096), [] { return nullptr; });
  std::mutex mutex;
  std::vector<std::string> saved, pasted;
};

class RealMicrophone : public tessary::testing::LiveAudioTest, public DelegateHarness {
 protected:
  void SetUp() override {
    LiveAudioTest::SetUp();
    setUp();
    Clock::setProcessDefault(std::make_shared<SystemClock>());  // the devices keep real time
    setRequiredModelsConfirmed(true);
    env.dictationServices = services;
  }
  void TearDown() override {
    tearDown();
    LiveAudioTest::TearDown();
  }
  bool runEnded(AppDelegate& d) {
    return ended([&] { return d.dictationFinished(); });
  }
  std::shared_ptr<MicrophoneDictation> services = std::make_shared<MicrophoneDictation>();
};

TEST_F(RealMicrophone, SpokenWordsReachTheFinish) {
  const auto speech = tessary::testing::makeSpeechFile(scratch_, "speech.wav", "send me the report by friday");
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return d.captureStarted(); }));
  {
    tessary::testing::Playback playing(microphoneInput(), speech);
    ASSERT_TRUE(spinUntil([&] { return panel.caption().startsWith("heard"); }));
    spinFor(1500);
  }
  d.dictationKeyPressed();  // stop: the rest drains
  ASSERT_TRUE(runEnded(d));
  const auto saves = services->saves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].rfind("heard ", 0), 0u);
  EXPECT_EQ(services->pasted, saves) << "without Accessibility the text is pasted";
  EXPECT_TRUE(d.captureOwnership().isFree());
}

}  // namespace
}  // namespace tessary::lifecycle::test
