#include "App/Shell/Composition/WindowModelDownloads.h"

#include <QCoreApplication>

#include "App/DiagnosticCommands/Composition/HeadlessComposition.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/Models/ModelDownloads.h"
#include "App/Models/OfflineAssetInventory.h"
#include "App/Shell/Rules/ModePreferences.h"

namespace tessary::window {

namespace {

using Delegate = std::shared_ptr<QPointer<AppDelegate>>;

lifecycle::ModelDownloadState delegateState(const models::DownloadState& state) {
  using Case = lifecycle::ModelDownloadState::Case;
  switch (state.kind) {
    case models::DownloadState::Case::downloading: return lifecycle::ModelDownloadState::downloading(state.fraction);
    case models::DownloadState::Case::failed: return lifecycle::ModelDownloadState::of(Case::failed);
    case models::DownloadState::Case::done: return lifecycle::ModelDownloadState::of(Case::done);
    case models::DownloadState::Case::idle: break;
  }
  return lifecycle::ModelDownloadState::of(Case::idle);
}

std::optional<double> progressOf(const models::ObservableDownload& download) {
  const models::DownloadState state = download.state();
  if (state.kind != models::DownloadState::Case::downloading) return std::nullopt;
  return state.fraction;
}

// The downloads report on their own threads; the delegate hears on the main thread.
void onMain(const Delegate& delegate, std::function<void(AppDelegate&)> work) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [delegate, work = std::move(work)] {
        if (*delegate) work(**delegate);
      },
      Qt::QueuedConnection);
}

std::shared_ptr<void> follow(models::ObservableDownload& download, const Delegate& delegate,
                             void (AppDelegate::*react)(lifecycle::ModelDownloadState)) {
  return download.observe([delegate, react](const models::DownloadState& state) {
    const lifecycle::ModelDownloadState seen = delegateState(state);
    onMain(delegate, [react, seen](AppDelegate& d) { (d.*react)(seen); });
  });
}

// Each subscription is made once and lasts as long as the hooks.
struct Watches {
  std::shared_ptr<void> update;
  std::shared_ptr<void> required;
};


}  // namespace

void composeModelDownloads(AppDelegateEnvironment& env, const Delegate& delegate) {
  auto watches = std::make_shared<Watches>();
  StartUpServices& s = env.startUp;
  s.launchCheckStartsDownloads = false;
  s.registerResources = headless::registerModelResources;
  s.modelUpdateIsDue = [](const std::string& language) { return models::ModelUpdate::isDue(language); };
  s.startModelUpdate = [delegate, watches](const std::string& language) {
    const auto update = models::ModelUpdate::shared();
    update->log = [](const std::string& line) { dictation::dictationDebugLog(line); };
    if (!watches->update) watches->update = follow(*update, delegate, &AppDelegate::modelUpdateStateChanged);
    update->start(language, [delegate, language] {
      onMain(delegate, [language](AppDelegate& d) { d.prewarmSpeechModel(language); });
    });
  };
  s.modelUpdateProgress = [] { return progressOf(*models::ModelUpdate::shared()); };
  s.requiredModelsProgress = [] { return progressOf(*models::RequiredModelsDownload::shared()); };
  s.watchRequiredModels = [delegate, watches] {
    const auto download = models::RequiredModelsDownload::shared();
    download->dictationLanguage = [] { return shell::ModePreferences::shared().dictationLanguage(); };
    download->onReady = [delegate] { onMain(delegate, [](AppDelegate& d) { d.requiredModelsReady(); }); };
    if (!watches->required) {
      watches->required = follow(*download, delegate, &AppDelegate::requiredModelsStateChanged);
    }
  };
  s.startRequiredModelsDownload = [] { models::RequiredModelsDownload::shared()->start(); };
  s.downloadSpeechModel = [](const std::string& language, const std::function<void(double)>& progress) {
    const models::Asset asset = models::speechAsset(language);
    if (!models::readiness(asset, models::defaultRoots()).isReady()) {
      const auto& fetch = models::modelsEnvironment().fetch;
      if (!fetch) throw std::runtime_error("no model download is set up");
      fetch(asset, progress);
    }
    // Only the check on disk says the model is here.
    if (!models::readiness(asset, models::defaultRoots()).isReady()) throw models::Incomplete({asset});
    progress(1.0);
  };
}

}  // namespace tessary::window
