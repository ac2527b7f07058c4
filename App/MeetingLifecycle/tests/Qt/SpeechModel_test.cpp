// The panel's missing-model phase: the download button, the two download
// services' states and the speech-model download with its progress, its
// failure and the warm-up after it.
#include <qcoro/qcorotask.h>

#include <fstream>

#include "App/Dictation/DictationDebugLog.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "DelegateFixture.h"
#include "FakeDictation.h"

namespace tessary::lifecycle::test {
namespace {

using dictation::DictationIssue;

class SpeechModel : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    env.dictationServices = services;
    env.startUp.dictationLanguage = [] { return std::string("en"); };
    env.startUp.warmSpeechModel = [this](const std::string& language) {
      log.add("warm " + language);
      return warms;
    };
    env.startUp.modelUpdateIsDue = [this](const std::string&) { return updateDue; };
    env.startUp.startModelUpdate = [this](const std::string& language) { log.add("update " + language); };
    env.startUp.startRequiredModelsDownload = [this] { log.add("required download"); };
    env.startUp.requiredModelsProgress = [] { return std::optional<double>(0.25); };
    env.startUp.downloadSpeechModel = [this](const std::string& language, const std::function<void(double)>& progress) {
      log.add("download " + language);
      progress(0.5);
      downloadGate.pass();
      progress(0.999);
      if (downloadError) throw std::runtime_error(*downloadError);
    };
  }
  AppDelegate& missingModelPanel() {
    auto& d = make();
    d.bindPanelCallbacks();
    DictationIssue issue;
    issue.kind = DictationIssue::Case::speechModelMissing;
    d.showDictationIssue(issue);
    return d;
  }
  bool workEnded(AppDelegate& d) {
    return ended([&] { return d.speechModelWorkFinished(); });
  }
  std::shared_ptr<FakeDictation> services = std::make_shared<FakeDictation>();
  bool warms = true;
  bool updateDue = false;
  Gate downloadGate;
  std::optional<std::string> downloadError;
};

TEST_F(SpeechModel, TheButtonDownloadsShowsProgressWarmsAndReturnsToIdle) {
  setRequiredModelsConfirmed(true);
  downloadGate.close();
  auto& d = missingModelPanel();
  EXPECT_EQ(panel.phase(), DictatePhase::modelMissing);
  panel.downloadSpeechModel();
  ASSERT_TRUE(spinUntil([&] { return panel.note() == "Downloading the speech model… 50%"; }));
  EXPECT_TRUE(panel.speechModelDownloading());
  panel.downloadSpeechModel();  // pressed again while it runs: nothing
  downloadGate.open();
  ASSERT_TRUE(workEnded(d));
  EXPECT_EQ(log.calls(), (std::vector<std::string>{"download en", "warm en"}));
  EXPECT_TRUE(d.modelReady());
  EXPECT_EQ(panel.caption(), "The speech model is ready — tap Ctrl+Alt+Space to dictate.");
  EXPECT_EQ(panel.phase(), DictatePhase::idle);
  EXPECT_EQ(panel.note(), "");
  EXPECT_FALSE(panel.speechModelDownloading());
  EXPECT_FALSE(panel.speechModelOffer());
}

TEST_F(SpeechModel, AFailedDownloadOffersToResumeAndAModelThatDoesNotStartSaysSo) {
  setRequiredModelsConfirmed(true);
  shell::setSupportDirectoryOverride(folder.path());
  downloadError = "connection reset";
  services->readiness = AssetReadiness::partial({"encoder.onnx"});
  auto& d = missingModelPanel();
  panel.downloadSpeechModel();
  ASSERT_TRUE(workEnded(d));
  EXPECT_EQ(panel.caption(),
            "The speech model download didn't finish. Resume it to dictate — it picks up where it stopped.");
  EXPECT_EQ(panel.speechModelOffer(), QString("Resume download"));
  EXPECT_EQ(panel.note(), "Download didn't finish — check your internet connection and try again.");
  EXPECT_FALSE(panel.speechModelDownloading());
  dictation::flushDictationDebugLog();
  std::ifstream file(dictation::dictationDebugLogPath());
  const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  shell::setSupportDirectoryOverride(std::nullopt);
  EXPECT_NE(logged.find("speech model download failed: connection reset"), std::string::npos);

  downloadError.reset();
  warms = false;
  panel.downloadSpeechModel();
  ASSERT_TRUE(workEnded(d));
  EXPECT_FALSE(d.modelReady());
  EXPECT_EQ(panel.caption(),
            "The on-device speech model is here but didn't start. Try again — if it keeps failing, quit and reopen Tessary.");
  EXPECT_EQ(panel.phase(), DictatePhase::modelMissing) << "the panel stays in its phase";
}

TEST_F(SpeechModel, AMissingRequiredAssetOrADueUpdateIsDownloadedInstead) {
  DictationIssue missing;
  missing.kind = DictationIssue::Case::modelsMissing;
  missing.missing = {models::Asset::languageModel()};
  missing.partial = true;
  services->modelsIssue = missing;
  auto& d = missingModelPanel();
  panel.downloadSpeechModel();
  ASSERT_TRUE(workEnded(d));
  EXPECT_EQ(log.calls(), std::vector<std::string>{"required download"});
  EXPECT_EQ(panel.caption(), "Downloading Tessary's new models — 25%. Dictation is ready when this finishes.");

  d.requiredModelsStateChanged(ModelDownloadState::downloading(0.999));
  EXPECT_EQ(panel.caption(), "Downloading Tessary's new models — 99%. Dictation is ready when this finishes.");
  d.requiredModelsStateChanged(ModelDownloadState::of(ModelDownloadState::Case::failed));
  ASSERT_TRUE(workEnded(d));
  EXPECT_EQ(panel.caption().toStdString(), missing.sentence());
  EXPECT_EQ(panel.speechModelOffer(), QString("Resume download"));
  EXPECT_EQ(panel.note(), "Download didn't finish — check your internet connection and try again.");
  d.requiredModelsStateChanged(ModelDownloadState::of(ModelDownloadState::Case::done));
  EXPECT_EQ(panel.caption(), "All models are ready — tap Ctrl+Alt+Space to dictate.");
  EXPECT_EQ(panel.phase(), DictatePhase::idle);

  services->modelsIssue.reset();
  updateDue = true;
  auto& updating = missingModelPanel();
  panel.downloadSpeechModel();
  ASSERT_TRUE(workEnded(updating));
  EXPECT_TRUE(log.has("update en")) << "a due update is started instead of the speech model's download";
  EXPECT_FALSE(log.has("download en"));
}

TEST_F(SpeechModel, AnUpdateThatEndsElsewhereOnlyConfirmsTheModels) {
  auto& d = make();
  panel.setPhase(DictatePhase::completed);
  d.modelUpdateStateChanged(ModelDownloadState::downloading(0.5));
  d.modelUpdateStateChanged(ModelDownloadState::of(ModelDownloadState::Case::done));
  ASSERT_TRUE(workEnded(d));
  EXPECT_TRUE(requiredModelsConfirmed());
  EXPECT_EQ(panel.phase(), DictatePhase::completed);
  EXPECT_EQ(panel.caption(), "");
  d.requiredModelsReady();  // the required download finished: the dictation language is warmed
  ASSERT_TRUE(workEnded(d));
  EXPECT_TRUE(d.modelReady());
  EXPECT_TRUE(log.has("warm en"));

  auto& waiting = missingModelPanel();
  waiting.prewarmSpeechModel("en");
  ASSERT_TRUE(workEnded(waiting));
  EXPECT_TRUE(waiting.modelReady());
  EXPECT_EQ(panel.caption(), "All models are ready — tap Ctrl+Alt+Space to dictate.");
  EXPECT_EQ(panel.phase(), DictatePhase::idle);
}

}  // namespace
}  // namespace tessary::lifecycle::test
