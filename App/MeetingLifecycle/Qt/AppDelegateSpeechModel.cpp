// The speech model's warm-ups after an update or a download, the panel's
// answer to the two download services' states, and the downloads its button
// starts. Nothing downloads unless the user pressed the button (or the
// launch check started an update it found due).
#include <QCoreApplication>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/QueuedEvents.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"

namespace tessary {

using lifecycle::ModelDownloadState;

std::string AppDelegate::dictationLanguageNow() const {
  if (env_.startUp.dictationLanguage) return env_.startUp.dictationLanguage();
  return env_.dictationServices ? env_.dictationServices->dictationLanguage() : std::string();
}

std::string AppDelegate::dictationKeyName() const {
  return env_.panel ? env_.panel->keyNames().dictation : env_.dictation.keyName;
}

QCoro::Task<bool> AppDelegate::warmSpeechModel(std::string language) {
  auto warm = env_.startUp.warmSpeechModel;
  auto warming = app::onPool([warm, language] { return warm && warm(language); });
  co_return co_await std::move(warming);
}

// ---- Warm-ups

void AppDelegate::prewarmSpeechModel(const std::string& language) {
  // Replaces the previous warm-up; the dictation start waits for this one.
  prewarmTask_ = runOf(runPrewarm(language));
}

QCoro::Task<> AppDelegate::runPrewarm(std::string language) {
  QPointer<AppDelegate> self(this);
  const bool ready = co_await warmSpeechModel(language);
  if (!self) co_return;
  modelReady_ = ready;
  if (!ready || !env_.panel || env_.panel->phase() != DictatePhase::modelMissing) co_return;
  co_await confirmRequiredModels();
}

void AppDelegate::requiredModelsReady() {
  speechModelTask_ = runOf(warmDictationLanguage());
}

QCoro::Task<> AppDelegate::warmDictationLanguage() {
  QPointer<AppDelegate> self(this);
  const bool ready = co_await warmSpeechModel(dictationLanguageNow());
  if (self) modelReady_ = ready;
}

// Re-reads the four required assets; all ready: a panel waiting in its
// missing-model phase says so and is ready.
QCoro::Task<> AppDelegate::confirmRequiredModels() {
  QPointer<AppDelegate> self(this);
  lifecycle::setRequiredModelsConfirmed(false);
  auto requiredReady = env_.requiredModelsReady;
  auto reading = app::onPool([requiredReady] { return requiredReady && requiredReady(); });
  const bool ready = co_await std::move(reading);
  if (!self || !ready) co_return;
  lifecycle::setRequiredModelsConfirmed(true);
  auto* panel = env_.panel;
  if (!panel || panel->phase() != DictatePhase::modelMissing) co_return;
  panel->setCaption(QString::fromStdString(lifecycle::allModelsReadyCaption(dictationKeyName())));
  panel->setSpeechModelOffer(std::nullopt);
  panel->setPhase(DictatePhase::idle);
}

// ---- The download services' states

void AppDelegate::modelUpdateStateChanged(ModelDownloadState state) {
  switch (state.kind) {
    case ModelDownloadState::Case::downloading:
      if (env_.panel && env_.panel->phase() == DictatePhase::modelMissing) {
        env_.panel->setCaption(QString::fromStdString(lifecycle::modelsDownloadingCaption(state.progress)));
      }
      return;
    case ModelDownloadState::Case::done: {
      speechModelTask_ = runOf(confirmRequiredModels());
      return;
    }
    case ModelDownloadState::Case::idle:
    case ModelDownloadState::Case::failed:
      return;
  }
}

void AppDelegate::requiredModelsStateChanged(ModelDownloadState state) {
  auto* panel = env_.panel;
  if (!panel || panel->phase() != DictatePhase::modelMissing) return;
  switch (state.kind) {
    case ModelDownloadState::Case::downloading:
      panel->setCaption(QString::fromStdString(lifecycle::modelsDownloadingCaption(state.progress)));
      panel->setSpeechModelOffer(std::nullopt);
      return;
    case ModelDownloadState::Case::idle:
      return;
    case ModelDownloadState::Case::failed: {
      speechModelTask_ = runOf(showRequiredModelsFailure());
      return;
    }
    case ModelDownloadState::Case::done:
      panel->setCaption(QString::fromStdString(lifecycle::allModelsReadyCaption(dictationKeyName())));
      panel->setSpeechModelOffer(std::nullopt);
      panel->setNote({});
      panel->setPhase(DictatePhase::idle);
      return;
  }
}

QCoro::Task<> AppDelegate::showRequiredModelsFailure() {
  QPointer<AppDelegate> self(this);
  auto services = env_.dictationServices;
  if (!services) co_return;
  auto reading = app::onPool([services] { return services->requiredModelsIssue(); });
  const std::optional<dictation::DictationIssue> issue = co_await std::move(reading);
  if (!self || !issue || !env_.panel) co_return;  // nothing missing any more
  env_.panel->setCaption(QString::fromStdString(issue->sentence()));
  env_.panel->setSpeechModelOffer(QString::fromStdString(issue->partial ? "Resume download" : "Download models"));
  env_.panel->setNote(QString::fromUtf8(lifecycle::kDownloadDidntFinish));
}

// ---- The panel's download button

void AppDelegate::downloadSpeechModelFromPanel() {
  if (!env_.panel || env_.panel->speechModelDownloading()) return;
  speechModelTask_ = runOf(runDownloadFromPanel());
}

QCoro::Task<> AppDelegate::runDownloadFromPanel() {
  QPointer<AppDelegate> self(this);
  if (!lifecycle::requiredModelsConfirmed()) {
    auto services = env_.dictationServices;
    auto reading = app::onPool([services] {
      return services ? services->requiredModelsIssue() : std::optional<dictation::DictationIssue>();
    });
    const std::optional<dictation::DictationIssue> missing = co_await std::move(reading);
    if (!self || !env_.panel) co_return;
    if (missing) {
      lifecycle::setRequiredModelsConfirmed(false);
      co_return downloadRequiredModels();
    }
    lifecycle::setRequiredModelsConfirmed(true);
  }
  const std::string language = dictationLanguageNow();
  const StartUpServices& s = env_.startUp;
  if (s.modelUpdateIsDue && s.modelUpdateIsDue(language)) {
    if (s.startModelUpdate) s.startModelUpdate(language);
    const double progress = s.modelUpdateProgress ? s.modelUpdateProgress().value_or(0) : 0;
    env_.panel->setCaption(QString::fromStdString(lifecycle::modelsDownloadingCaption(progress)));
    env_.panel->setSpeechModelOffer(std::nullopt);
    env_.panel->setNote({});
    co_return;
  }
  env_.panel->setSpeechModelDownloading(true);
  env_.panel->setNote({});
  co_await downloadSpeechModel(language);
}

void AppDelegate::downloadRequiredModels() {
  auto* panel = env_.panel;
  const StartUpServices& s = env_.startUp;
  if (panel) {
    const double progress = s.requiredModelsProgress ? s.requiredModelsProgress().value_or(0) : 0;
    panel->setSpeechModelOffer(std::nullopt);
    panel->setNote({});
    panel->setCaption(QString::fromStdString(lifecycle::modelsDownloadingCaption(progress)));
  }
  if (s.startRequiredModelsDownload) s.startRequiredModelsDownload();
}

QCoro::Task<> AppDelegate::downloadSpeechModel(std::string language) {
  QPointer<AppDelegate> self(this);
  auto download = env_.startUp.downloadSpeechModel;
  auto downloading = app::onPool([download, language, self] {
    if (!download) throw std::runtime_error("no speech-model download here");
    download(language, [self](double progress) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [self, progress] {
            if (self && self->env_.panel) {
              self->env_.panel->setNote(QString::fromStdString(lifecycle::speechModelDownloadNote(progress)));
            }
          },
          Qt::QueuedConnection);
    });
  });
  std::string failure;
  try {
    co_await std::move(downloading);
  } catch (const std::exception& error) {
    failure = error.what();
    if (failure.empty()) failure = "unknown error";
  }
  if (!self || !env_.panel) co_return;
  co_await lifecycle::afterQueuedEvents();  // progress notes posted before the end
  if (!self || !env_.panel) co_return;
  auto* panel = env_.panel;
  if (!failure.empty()) {
    dictation::dictationDebugLog("speech model download failed: " + failure);
    auto services = env_.dictationServices;
    auto reading = app::onPool([services] { return services ? services->speechModelReadiness() : AssetReadiness::missing(); });
    const AssetReadiness readiness = co_await std::move(reading);
    if (!self || !env_.panel) co_return;
    dictation::DictationIssue issue;
    issue.kind = dictation::DictationIssue::Case::speechModelMissing;
    issue.partial = readiness.isPartial();
    panel->setCaption(QString::fromStdString(issue.sentence()));
    panel->setSpeechModelOffer(QString::fromStdString(issue.actionTitle().value_or("Download speech model")));
    panel->setNote(QString::fromUtf8(lifecycle::kDownloadDidntFinish));
    panel->setSpeechModelDownloading(false);
    co_return;
  }
  const bool ready = co_await warmSpeechModel(language);
  if (!self || !env_.panel) co_return;
  modelReady_ = ready;
  panel->setSpeechModelOffer(std::nullopt);
  panel->setCaption(QString::fromStdString(ready ? lifecycle::speechModelReadyCaption(dictationKeyName())
                                                 : std::string(lifecycle::kSpeechModelDidntStart)));
  panel->setNote({});
  if (ready) panel->setPhase(DictatePhase::idle);
  panel->setSpeechModelDownloading(false);
}

QCoro::Task<> AppDelegate::speechModelWorkFinished() {
  QPointer<AppDelegate> self(this);
  co_await awaitRun(speechModelTask_);
  if (self) co_await awaitRun(prewarmTask_);
}

}  // namespace tessary
