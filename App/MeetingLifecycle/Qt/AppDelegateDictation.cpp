// One dictation into the front application: the synchronous start, the
// start task's gates, the metered microphone stream, streamed transcription
// with live typing, the hand-off to the finish, failures as issues, and the
// clean-up that ends every run. Log lines never quote what was dictated.
#include <cmath>
#include <cstdio>

#include <QCoreApplication>
#include <QUuid>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/Dictation/DictationController.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/DictationRun.h"
#include "App/MeetingLifecycle/DictationWatchdogs.h"
#include "App/MeetingLifecycle/Qt/QueuedEvents.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/MeetingLifecycle/RollingDictationRules.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"
#include "Platform/Accessibility/Utf16Text.h"

namespace tessary {

using lifecycle::CaptureOwnership;
using dictation::DictationIssue;

namespace {
constexpr const char* kAccessibilityOff =
    "Accessibility is off, so Tessary can't type here — your words will be copied for Ctrl+V instead. Turn it on in "
    "your desktop's accessibility settings.";
constexpr const char* kVocabularyUnreadable = "Your custom vocabulary couldn’t be read, so replacements are off.";
constexpr const char* kNotSaved = "Couldn’t save to your library — the text is still in the app";

void debug(const std::string& line) { dictation::dictationDebugLog(line); }
// What the debug log says instead of dictated text.
std::string sizeOnly(const std::string& text) { return "<" + std::to_string(text.size()) + " chars>"; }
std::string issueName(const DictationIssue& issue) {
  switch (issue.kind) {
    case DictationIssue::Case::modelsMissing:
      return issue.partial ? "modelsMissing(partial)" : "modelsMissing";
    case DictationIssue::Case::speechModelMissing:
      return issue.partial ? "speechModelMissing(partial)" : "speechModelMissing";
    case DictationIssue::Case::speechModelFailed:
      return "speechModelFailed";
    case DictationIssue::Case::microphonePermission:
      return "microphonePermission";
    case DictationIssue::Case::microphoneUnavailable:
      return "microphoneUnavailable";
    case DictationIssue::Case::accessibilityOff:
      return "accessibilityOff";
  }
  return "issue";
}
DictationIssue issueOf(DictationIssue::Case kind, bool partial = false) {
  DictationIssue issue;
  issue.kind = kind;
  issue.partial = partial;
  return issue;
}
}  // namespace

void AppDelegate::startDictation() {
  auto services = env_.dictationServices;
  if (!services) {
    if (env_.dictation.startDictation) env_.dictation.startDictation();
    return;
  }
  auto run = std::make_shared<DictationRun>();
  run->session = claimCapture();
  run->startedAt = monotonicNow();
  if (env_.pill) env_.pill->listen();
  if (env_.panel) {
    env_.panel->resetTransientState();
    env_.panel->setMode(RedesignPanel::Mode::dictate);
    env_.panel->setAppLabel("Auto-Context");
    env_.panel->setPhase(modelReady_ ? DictatePhase::listening : DictatePhase::warming);
    env_.panel->setHandsFree(true);
  }
  if (env_.showPanel) env_.showPanel();
  services->resetTyped();
  run->vocabulary = services->vocabulary();
  if (!run->vocabulary.isAvailable() && env_.panel) env_.panel->setNote(QString::fromUtf8(kVocabularyUnreadable));
  run->target = services->frontApplication();
  Run task;
  run->stop = task.stop;
  task.task = std::make_shared<QCoro::Task<>>(runDictation(run, task.stop->get_token()));
  dictationTask_ = std::move(task);
}

QCoro::Task<> AppDelegate::runDictation(std::shared_ptr<DictationRun> run, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto services = env_.dictationServices;
  auto abandoned = [&] {
    return !self || stop.stop_requested() || ownership_.isFree() || ownership_.session != run->session;
  };

  // Required models.
  if (!lifecycle::requiredModelsConfirmed()) {
    auto read = app::onPool([services] { return services->requiredModelsIssue(); });
    const std::optional<DictationIssue> issue = co_await std::move(read);
    if (!self) co_return;
    if (issue) {
      lifecycle::setRequiredModelsConfirmed(false);
      debug("required models missing (" + issueName(*issue) + ") → dictation blocked; microphone NOT opened");
      showDictationIssue(*issue);
      co_return endDictationRun(run->session);
    }
    lifecycle::setRequiredModelsConfirmed(true);
  }

  // Warm-up, then the speech model.
  if (!modelReady_) {
    if (env_.panel) env_.panel->setPhase(DictatePhase::warming);
    co_await prewarmFinished();
    if (!self) co_return;
  }
  if (abandoned()) co_return endDictationRun(run->session);
  if (!modelReady_) {
    auto read = app::onPool([services] { return services->speechModelReadiness(); });
    const AssetReadiness readiness = co_await std::move(read);
    if (!self) co_return;
    if (!readiness.isReady()) {
      const auto issue = issueOf(DictationIssue::Case::speechModelMissing, readiness.isPartial());
      debug(std::string("speech model not ready (") + (readiness.isPartial() ? "partial" : "missing") + ") → " +
            issueName(issue) + "; microphone NOT opened");
      showDictationIssue(issue);
      co_return endDictationRun(run->session);
    }
  }
  if (env_.panel) {
    env_.panel->setCaption({});
    env_.panel->setPhase(DictatePhase::listening);
  }

  // Accessibility, language and the microphone's authorisation.
  const bool trusted = services->accessibilityTrusted();
  run->typesLive = trusted && services->canTypeLive();
  if (!trusted && env_.panel && env_.panel->note().isEmpty()) env_.panel->setNote(QString::fromUtf8(kAccessibilityOff));
  auto readLanguage = app::onPool([services] { return services->dictationLanguage(); });
  const std::string language = co_await std::move(readLanguage);
  if (!self) co_return;
  micChunks_ = 0;
  micMaxRMS_ = 0;
  const int authorization = services->microphoneAuthorization();
  debug("=== dictation START — micAuth=" + std::to_string(authorization) + " (3=authorized) modelReady=" +
        (modelReady_ ? "true" : "false") + " canType=" + (trusted ? "true" : "false") +
        " typesLive=" + (run->typesLive ? "true" : "false") + " lang=" + language + " target=" + run->target);
  if (authorization == 1 || authorization == 2) {
    showDictationIssue(issueOf(DictationIssue::Case::microphonePermission));
    co_return endDictationRun(run->session);
  }
  if (abandoned()) co_return endDictationRun(run->session);

  // Open the microphone.
  PCMChunkStream microphone;
  std::exception_ptr failure;
  try {
    auto open = app::onPool([services] { return services->openMicrophone(); });
    microphone = co_await std::move(open);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) co_return dictationFailed(run, failure, stop.stop_requested());
  noteMicStreamOpened();
  debug("mic stream opened");

  // Meter the stream on the way to the transcriber; its counters land on the main thread.
  auto metered = Channel<PCMChunk>::make();
  metered->onTermination([microphone](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) microphone->cancel();
  });
  QPointer<AppDelegate> meterTarget(this);
  spawnDetached([microphone, metered, meterTarget] {
    std::int64_t count = 0;
    float maxRMS = 0;
    while (auto chunk = microphone->next()) {
      ++count;
      double sum = 0;
      for (const float sample : chunk->samples) sum += double(sample) * sample;
      const float rms = chunk->samples.empty() ? 0.0f : float(std::sqrt(sum / double(chunk->samples.size())));
      maxRMS = std::max(maxRMS, rms);
      if (count <= 3 || count % 25 == 0) {
        debug("mic chunk #" + std::to_string(count) + " samples=" + std::to_string(chunk->samples.size()) +
              " rms=" + lifecycle::micLevelText(rms) + " maxRMS=" + lifecycle::micLevelText(maxRMS));
      }
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [meterTarget, rms] {
            if (meterTarget) meterTarget->noteMicChunk(rms);
          },
          Qt::QueuedConnection);
      if (!metered->send(std::move(*chunk))) break;
    }
    debug("mic stream ended: chunks=" + std::to_string(count) + " maxRMS=" + lifecycle::micLevelText(maxRMS));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [meterTarget] {
          if (meterTarget) meterTarget->noteMicStreamEnded();
        },
        Qt::QueuedConnection);
    metered->finish();
  });

  // The road: rolling dictation when it is on, the mode is not raw and the
  // language is the unified engine's; streamed transcription otherwise.
  std::optional<std::string> rollingMode;
  if (auto rolling = env_.rolling) {
    const std::string target = run->target;
    auto choosing = app::onPool([rolling, target, language]() -> std::optional<std::string> {
      const std::string mode = rolling->modeName(target);
      if (!lifecycle::usesRollingDictation(rolling->rollingEnabled(), mode, rolling->routesToUnifiedEngine(language))) {
        return std::nullopt;
      }
      return mode;
    });
    rollingMode = co_await std::move(choosing);
    if (!self) co_return;
  }

  lifecycle::DictationHandOff handOff;
  if (rollingMode) {
    std::optional<RollingOutcome> rolled;
    try {
      auto rolling = runRollingDictation(run, metered, *rollingMode, language);
      rolled = co_await std::move(rolling);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) co_return dictationFailed(run, failure, stop.stop_requested());
    handOff.rawText = rolled->rawText;
    handOff.rollingOutcome = dictation::DictationResult{rolled->mode, CleanupState::cleaned, rolled->finalText};
    const bool inField = run->typesLive && rolled->fieldText && !rolled->fieldText->empty();
    if (inField) handOff.fieldText = rolled->fieldText;
    handOff.alreadyInField = inField;
    handOff.pasteboardOnly = !inField && trusted;
  } else {
    // Streamed transcription; pieces are handled on the main thread in order.
    QPointer<AppDelegate> pieceTarget(this);
    try {
      auto transcribe = app::onPool([services, metered, language, run, pieceTarget] {
        services->transcribe(metered, language, [run, pieceTarget](const std::string& text, bool isFinal) {
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [run, pieceTarget, text, isFinal] {
                if (pieceTarget) pieceTarget->handlePiece(run, text, isFinal);
              },
              Qt::QueuedConnection);
        });
      });
      co_await std::move(transcribe);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    co_await lifecycle::afterQueuedEvents();  // the pieces queued before the end
    if (!self) co_return;
    if (failure) co_return dictationFailed(run, failure, stop.stop_requested());
    if (stop.stop_requested() && captureStarted_ == false) co_return dictationFailed(run, nullptr, true);
    debug("stream loop done: partials=" + std::to_string(run->partialCount) + " lastText=" + sizeOnly(run->lastText) +
          " chunks=" + std::to_string(micChunks_) + " maxRMS=" + lifecycle::micLevelText(micMaxRMS_));
    handOff.rawText = run->lastText;
    handOff.alreadyInField = run->typesLive && services->typed() == run->vocabulary.apply(run->lastText);
    handOff.pasteboardOnly = trusted && !handOff.alreadyInField;
  }

  // Hand-off: the capture is freed before the finish, so a queued start runs now.
  handOff.session = run->session;
  handOff.durationSeconds = std::chrono::duration<double>(monotonicNow() - run->startedAt).count();
  handOff.target = run->target;
  handOff.vocabulary = run->vocabulary;
  docops::VaultWriters& writers = env_.writers ? *env_.writers : docops::VaultWriters::shared();
  const std::optional<docops::VaultWriters::Ticket> ticket = writers.begin("saving your dictation");
  handOff.hasWriterTicket = ticket.has_value();
  releaseCapture(run->session);
  co_await finishDictation(handOff);
  if (ticket) writers.end(*ticket);
  if (!self) co_return;
  endDictationRun(run->session);
}

QCoro::Task<> AppDelegate::finishDictation(lifecycle::DictationHandOff handOff) {
  QPointer<AppDelegate> self(this);
  auto services = env_.dictationServices;
  const std::string session = handOff.session;
  // Finishes overlap with newer dictations: the panel is written only while it is still this one's.
  auto current = [&] { return self && isCurrentNotchSession(session) && env_.panel; };
  const std::string vocabularyText = handOff.vocabulary.apply(handOff.rawText);
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(vocabularyText);
  if (trimmed.empty()) {
    if (current()) {
      env_.panel->setCaption("Didn't catch anything — try again.");
      env_.panel->setNote({});
      env_.panel->setPhase(DictatePhase::noSpeech);
    }
    co_return;
  }
  if (handOff.alreadyInField && current()) {
    // Where the typed text sits, for a polish or rewrite in place later.
    const std::size_t length = platform::ax::utf16Length(handOff.fieldText ? *handOff.fieldText : handOff.rawText);
    if (auto rewrite = env_.rewriteServices) {
      auto reading = app::onPool([rewrite, length] { return rewrite->anchorForTypedText(length); });
      std::optional<Anchor> anchor = co_await std::move(reading);
      if (!self) co_return;
      if (current()) resultAnchor_ = std::move(anchor);
    } else {
      services->anchorTypedText(length);
    }
  }
  const std::string target = handOff.target;
  dictation::DictationResult cleanup;
  if (handOff.rollingOutcome) {
    cleanup = *handOff.rollingOutcome;
  } else {
    auto cleaning = app::onPool([services, trimmed, target] { return services->cleanup(trimmed, target); });
    cleanup = co_await std::move(cleaning);
    if (!self) co_return;
  }
  const bool cleaned = cleanup.cleanup == CleanupState::cleaned;
  const std::string toInsert = cleaned ? cleanup.text : trimmed;
  if (handOff.alreadyInField) {
    if (current()) {
      env_.panel->setCaption(QString::fromStdString(toInsert));
      env_.panel->setNote({});
      env_.panel->setPhase(DictatePhase::done);
    }
  } else {
    if (handOff.pasteboardOnly) {
      services->placeOnClipboard(toInsert);
      if (current()) {
        services->anchorTypedText(0);
        resultAnchor_.reset();
      }
    } else {
      auto pasting = app::onPool([services, toInsert, target] { return services->paste(toInsert, target); });
      const bool posted = co_await std::move(pasting);
      if (!self) co_return;
      if (!posted) debug("paste withheld: the focus left the target; the text stays on the clipboard");
    }
    if (current()) {
      env_.panel->setCaption(QString::fromStdString(toInsert));
      env_.panel->setNote(handOff.pasteboardOnly ? QString()
                                                 : QString("Copied — press Ctrl+V (enable Accessibility to type directly)"));
      env_.panel->setPhase(DictatePhase::done);
    }
  }

  const auto source = services->sourceApplication(target);
  const std::string documentID = "doc_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
  std::optional<dictation::DictationSaveReport> report;
  if (handOff.hasWriterTicket) {  // an erase of all data holds the library: deliver, save nothing
    const double duration = handOff.durationSeconds;
    auto saving = app::onPool([services, documentID, trimmed, cleanup, duration, source] {
      try {
        return services->save(documentID, trimmed, cleanup, duration, source);
      } catch (const std::exception&) {
        return std::optional<dictation::DictationSaveReport>();
      }
    });
    report = co_await std::move(saving);
    if (!self) co_return;
  }
  std::string note;
  if (!report) {
    note = kNotSaved;
  } else if (report->cleanupDegraded) {
    note = "Saved — Polish didn’t run; reprocess in Dictations";
    if (report->outputLeftBehind) note += " Some generated content couldn’t be removed and is still on this computer.";
  }
  if (current()) {
    env_.panel->setNote(QString::fromStdString(note));
    DictationResult result;
    if (report) result.documentID = documentID;
    result.insertedText = handOff.alreadyInField ? vocabularyText : toInsert;
    if (cleaned) result.polished = cleanup.text;
    result.appName = source.name.value_or("this app");
    result.bundleID = target;
    result.wasInserted = handOff.alreadyInField;
    env_.panel->setResult(result);
    env_.panel->setPhase(DictatePhase::completed);
  }
  if (!report) co_return;
  services->announceDictation(documentID);
  if (source.isThisApplication || services->feedAppDictations()) {
    auto extracting = app::onPool([services, documentID] {
      try {
        services->extractMemory(documentID);
      } catch (const std::exception&) {
        // Nothing that was saved depends on it.
      }
    });
    co_await std::move(extracting);
  }
}

void AppDelegate::handlePiece(const std::shared_ptr<DictationRun>& run, const std::string& text, bool isFinal) {
  noteRecognisedPiece();
  ++run->partialCount;
  run->lastText = text;
  if (isFinal || run->partialCount < 3) {
    debug("partial #" + std::to_string(run->partialCount) + " final=" + (isFinal ? "true" : "false") + ": " +
          sizeOnly(text));
  }
  if (!isCurrentNotchSession(run->session) || !env_.panel) return;  // a newer session owns the panel
  env_.panel->setCaption(QString::fromStdString(text));
  if (ownership_.kind != CaptureOwnership::Kind::draining) {
    env_.panel->setPhase(run->typesLive ? DictatePhase::inserting : DictatePhase::listening);
  }
  if (run->typesLive && env_.dictationServices) env_.dictationServices->typeLive(run->vocabulary.apply(text));
  if (!isFinal && env_.pill && env_.pill->state().kind == dictation::DictationState::Case::listening) {
    env_.pill->beginTranscribing();
  }
}

void AppDelegate::dictationFailed(std::shared_ptr<DictationRun> run, std::exception_ptr error, bool cancelled) {
  bool isCancellation = cancelled;
  std::string description = "cancelled";
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const TessaryError& failure) {
      isCancellation = isCancellation || failure.isCancelled();
      description = failure.what();
    } catch (const std::exception& failure) {
      description = failure.what();
    } catch (...) {
      description = "unknown error";
    }
  }
  if (isCancellation) {
    debug("cancelled: chunks=" + std::to_string(micChunks_) + " maxRMS=" + lifecycle::micLevelText(micMaxRMS_) +
          " partials=" + std::to_string(run->partialCount));
    if (env_.pill) env_.pill->setState(dictation::DictationState::of(dictation::DictationState::Case::hidden));
    return endDictationRun(run->session);
  }
  auto services = env_.dictationServices;
  const AssetReadiness readiness = services->speechModelReadiness();
  DictationIssue issue;
  if (services->isSpeechModelUnavailable(error)) {
    issue = issueOf(DictationIssue::Case::speechModelMissing, readiness.isPartial());
  } else if (captureStarted_) {
    issue = readiness.isReady() ? issueOf(DictationIssue::Case::speechModelFailed)
                                : issueOf(DictationIssue::Case::speechModelMissing, readiness.isPartial());
  } else {
    issue = services->microphoneAuthorization() == 3 ? issueOf(DictationIssue::Case::microphoneUnavailable)
                                                     : issueOf(DictationIssue::Case::microphonePermission);
  }
  debug("ERROR: " + description + " stage=" + (captureStarted_ ? "transcribing" : "openingMicrophone") + " → " +
        issueName(issue) + " — chunks=" + std::to_string(micChunks_) + " maxRMS=" + lifecycle::micLevelText(micMaxRMS_));
  showDictationIssue(issue);
  if (env_.pill) env_.pill->setState(dictation::DictationState::error(issue.sentence()));
  endDictationRun(run->session);
}

void AppDelegate::showDictationIssue(const DictationIssue& issue) {
  if (!env_.panel) return;
  if (issue.kind == DictationIssue::Case::accessibilityOff) {
    env_.panel->setNote(QString::fromStdString(issue.sentence()));
    return;
  }
  const bool micIssue = issue.kind == DictationIssue::Case::microphonePermission ||
                        issue.kind == DictationIssue::Case::microphoneUnavailable;
  env_.panel->setPhase(micIssue ? DictatePhase::micError : DictatePhase::modelMissing);
  env_.panel->setCaption(QString::fromStdString(issue.sentence()));
  const auto action = issue.actionTitle();
  env_.panel->setSpeechModelOffer(action ? std::optional<QString>(QString::fromStdString(*action)) : std::nullopt);
}

void AppDelegate::endDictationRun(const std::string& session) {
  releaseCapture(session);
  if (!isCurrentNotchSession(session) || !env_.panel) return;
  env_.panel->setHandsFree(false);
  switch (env_.panel->phase()) {
    case DictatePhase::warming:
    case DictatePhase::listening:
    case DictatePhase::inserting:
    case DictatePhase::finishing:
      env_.panel->setPhase(env_.panel->result() ? DictatePhase::completed : DictatePhase::idle);
      break;
    default:
      break;
  }
}

QCoro::Task<> AppDelegate::dictationFinished() { return awaitRun(dictationTask_); }

}  // namespace tessary
