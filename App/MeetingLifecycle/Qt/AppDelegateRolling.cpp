// Rolling dictation: a session that writes into the target field, the
// engine fed by the metered microphone stream under a dictation lease, its
// events handed to the session and the panel one at a time in order, and the
// outcome for the finish. Log lines give counts, never the dictated words.
#include <QCoreApplication>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/Dictation/DictationController.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/DictationRun.h"
#include "App/MeetingLifecycle/RollingDictationRules.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Base/TessaryError.h"
#include "Core/Json/RawValue.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Task.h"
#include "Transcription/Rolling/RollingDictation.h"

namespace tessary {

namespace {

using dictation::RollingDictationSession;
// An event of the engine, or the mark that the microphone stream ended.
using RollingItem = std::optional<RollingEvent>;
using RollingItems = std::shared_ptr<Channel<RollingItem>>;

void debug(const std::string& line) { dictation::dictationDebugLog(line); }

// Gives the dictation lease back once, whichever way the road ends.
struct LeaseHold {
  ResourceScheduler* scheduler = nullptr;
  std::optional<ResourceScheduler::Lease> lease;
  void release() {
    if (lease) scheduler->releaseLease(*lease);
    lease.reset();
  }
  ~LeaseHold() { release(); }
};

struct EngineInputs {
  std::shared_ptr<lifecycle::RollingDictationServices> rolling;
  PCMChunkStream input;
  RollingItems events;
  std::string mode;
  std::string language;
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  std::stop_token stop;
};

// The body under the lease: the cleanup model's warm-up beside the engine,
// the live recogniser, the pause detector and the engine's run.
RollingResult runEngine(const EngineInputs& in) {
  auto rolling = in.rolling;
  const auto request = dictation::DictationProcessor::prewarmRequest(in.mode);
  Task<void> warming = spawn([rolling, request] { rolling->prepareForDictation(request); });
  struct CancelOnExit {
    Task<void>& task;
    ~CancelOnExit() { task.cancel(); }
  } cancelWarming{warming};

  RollingDictation::Configuration configuration;
  configuration.live = rolling->startRecognizer(in.language);
  configuration.pauses = rolling->startPauseDetector();
  configuration.openSentences = 1;
  configuration.warmAfter = 1.0;
  configuration.maxStepGap = 8.0;
  const std::string language = in.language;
  configuration.rehear = [rolling, language](std::vector<float> samples, double start) {
    return rolling->rehear(std::move(samples), start, language);
  };
  const std::string mode = in.mode;
  const VocabularySnapshot vocabulary = in.vocabulary;
  configuration.clean = [rolling, mode, vocabulary](const std::string& text) {
    const std::string applied = vocabulary.apply(text);
    auto clock = Clock::current();
    const auto began = clock->now(ClockKind::continuous);
    const dictation::DictationResult result = rolling->process(applied, mode);
    const double seconds = std::chrono::duration<double>(clock->now(ClockKind::continuous) - began).count();
    debug(lifecycle::rollingCleanupLine(lifecycle::rollingWordCount(applied), lifecycle::rollingWordCount(result.text),
                                        seconds, std::string(rawValue(result.cleanup))));
    return result.cleanup == CleanupState::cleaned ? result.text : applied;
  };
  configuration.warm = [rolling] { rolling->warm(); };
  configuration.log = [](const std::string& line) { debug("rolling: " + line); };
  auto events = in.events;
  configuration.onEvent = [events](const RollingEvent& event) { events->send(event); };
  RollingDictation engine(std::move(configuration));

  auto input = in.input;
  Task<RollingResult> running = spawn([&engine, input] { return engine.run(input); });
  std::stop_callback cancelling(in.stop, [running] { running.cancel(); });
  return running.get();
}

}  // namespace

QCoro::Task<AppDelegate::RollingOutcome> AppDelegate::runRollingDictation(std::shared_ptr<DictationRun> run,
                                                                         PCMChunkStream metered, std::string mode,
                                                                         std::string language) {
  QPointer<AppDelegate> self(this);
  auto rolling = env_.rolling;
  rolling->routeEngineLog([](const std::string& line) { debug("llm: " + line); });

  // Where the words go: the caret at the start, only when typing live.
  const bool typesLive = run->typesLive;
  auto looking = app::onPool([rolling, typesLive] {
    std::optional<dictation::SafeTextReplacer::LiveStart> start;
    if (typesLive) start = rolling->captureLiveStart();
    return std::make_pair(start, rolling->frontPid());
  });
  const auto [start, targetPID] = co_await std::move(looking);
  if (!self) throw TessaryError::cancelled();

  RollingDictationSession::Setup setup;
  setup.mode = mode;
  setup.typesLive = typesLive;
  setup.start = start;
  setup.targetPID = targetPID;
  if (!run->target.empty()) setup.frontBundleID = run->target;
  setup.vocabulary = run->vocabulary;
  const std::string session = run->session;
  setup.caption = [self, session](const std::string& text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, session, text] {
          if (self && self->isCurrentNotchSession(session) && self->env_.panel) {
            self->env_.panel->setCaption(QString::fromStdString(text));
          }
        },
        Qt::QueuedConnection);
  };
  setup.log = [](const std::string& line) { debug("rolling: " + line); };
  setup.process = [rolling](const std::string& text, const std::string& m) { return rolling->process(text, m); };
  rolling->inserter().setTyped({});  // nothing of an earlier dictation counts as typed
  auto writer = std::make_shared<RollingDictationSession>(std::move(setup), rolling->inserter(), rolling->desktop());
  const bool anchorFound = start && start->anchor;
  debug(lifecycle::rollingSessionLine(dictation::writeModeLabel(writer->writeMode()), writer->isTerminal(), anchorFound));
  debug(lifecycle::rollingStartLine(mode, writer->writeMode().kind == dictation::WriteMode::Case::inPlace, language));

  // The engine's events, and the mark of the microphone's end, handled on the
  // main thread one at a time, each to its end, in the order they came.
  auto events = Channel<RollingItem>::make();
  auto forward = [](QPointer<AppDelegate> self, std::shared_ptr<DictationRun> run,
                    std::shared_ptr<RollingDictationSession> writer, RollingItems events) -> QCoro::Task<> {
    while (true) {
      auto reading = app::onPool([events] { return events->next(); });
      const std::optional<RollingItem> item = co_await std::move(reading);
      if (!item || !self) co_return;
      if (!*item) {
        writer->markStopped();
        continue;
      }
      const RollingEvent event = **item;
      const auto* live = event.as<RollingEvent::Live>();
      if (live && !live->words.empty()) {
        self->noteRecognisedPiece();
        ++run->partialCount;
        auto* panel = self->env_.panel;
        if (panel && self->isCurrentNotchSession(run->session) &&
            self->ownership_.kind != lifecycle::CaptureOwnership::Kind::draining) {
          const bool inPlace = writer->writeMode().kind == dictation::WriteMode::Case::inPlace;
          panel->setPhase(inPlace ? DictatePhase::inserting : DictatePhase::listening);
        }
        if (auto* pill = self->env_.pill; pill && pill->state().kind == dictation::DictationState::Case::listening) {
          pill->beginTranscribing();
        }
      }
      auto handling = app::onPool([writer, event] { writer->handle(event); });
      co_await std::move(handling);
    }
  };
  auto forwarding = std::make_shared<QCoro::Task<>>(forward(self, run, writer, events));

  // The rolling input: the metered stream as it comes; its end marks the stop.
  auto input = Channel<PCMChunk>::make();
  input->onTermination([metered](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) metered->cancel();
  });
  spawnDetached([metered, input, events] {
    try {
      while (auto chunk = metered->next()) {
        if (!input->send(std::move(*chunk))) return;
      }
    } catch (const TessaryError&) {
      return input->cancel();
    }
    events->send(std::nullopt);
    input->finish();
  });

  // The engine runs under a dictation lease of the resource scheduler.
  LeaseHold hold;
  hold.scheduler = env_.scheduler ? env_.scheduler : &ResourceScheduler::shared();
  auto* scheduler = hold.scheduler;
  auto acquiring = app::onPool([scheduler] { return scheduler->acquireLease(ResourcePhase::dictation); });
  hold.lease = co_await std::move(acquiring);
  if (!self) throw TessaryError::cancelled();

  EngineInputs inputs{rolling, input, events, mode, language, run->vocabulary, run->stop->get_token()};
  const ResourceScheduler::Lease lease = *hold.lease;
  auto running = app::onPool([inputs, lease] {
    return ResourceScheduler::withOwnership(lease, [&] { return runEngine(inputs); });
  });
  RollingResult result;
  std::exception_ptr failure;
  try {
    result = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancel that came as the engine was releasing still ends the run unsaved.
  if (!failure && run->stop->stop_requested()) failure = std::make_exception_ptr(TessaryError::cancelled());
  events->finish();
  if (!forwarding->isReady()) co_await *forwarding;
  if (failure) {
    input->cancel();
    hold.release();
    std::rethrow_exception(failure);
  }
  if (!self) throw TessaryError::cancelled();

  auto finishing = app::onPool([writer, result, lease] {
    return ResourceScheduler::withOwnership(lease, [&] { return writer->finish(result); });
  });
  const dictation::FinishOutcome finished = co_await std::move(finishing);
  debug(lifecycle::rollingReleaseLine(result.releaseWait, static_cast<int>(result.rawParts.size()), finished.inField));
  hold.release();
  if (!self) throw TessaryError::cancelled();

  RollingOutcome outcome;
  outcome.mode = mode;
  outcome.rawText = result.raw();
  outcome.finalText = finished.text;
  outcome.inField = finished.inField;
  if (finished.inField) outcome.fieldText = finished.typed;
  co_return outcome;
}

}  // namespace tessary
