#include "App/MeetingLifecycle/Qt/AppDelegate.h"

#include <QUuid>

#include "App/MeetingLifecycle/MeetingStartRules.h"
#include "App/MeetingLifecycle/Qt/EscapeMonitors.h"
#include "App/MeetingLifecycle/Qt/RewriteTransition.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Log/Log.h"

namespace tessary {

using lifecycle::MeetingPhase;

namespace {
std::string freshUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
}  // namespace

AppDelegate::AppDelegate(AppDelegateEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      audioOwner_(env_.audioOwner ? *env_.audioOwner : lifecycle::AudioOwner::shared()),
      routes_(env_.routes ? *env_.routes : lifecycle::AppRoutes::shared()),
      phase_([this](MeetingPhase phase, const lifecycle::MeetingFlags& flags) {
        flags_ = flags;
        if (env_.panel) {
          env_.panel->setMeetingLive(flags.meetingLive);
          const auto reason = captureBusyReason();
          env_.panel->setExternalBusyReason(reason ? std::optional<QString>(QString::fromStdString(*reason))
                                                   : std::nullopt);
        }
        if (phase == MeetingPhase::idle) activeMeetingEventKey_.reset();
        Q_EMIT meetingStateChanged();
      }),
      jobs_(env_.supportDirectory),
      sessionMirror_(std::make_shared<SessionMirror>()),
      rewrite_(std::make_shared<dictation::RewriteOwnership>()) {
  if (!env_.clock) env_.clock = Clock::current();
  launchedAt_ = env_.clock->wallNow();
  jobs_.setOnChange([this] { Q_EMIT meetingJobChanged(); });
}

AppDelegate::~AppDelegate() {
  alive_->store(false);
  // Wake every sleep so no pool thread waits on a clock for a delegate that is gone.
  for (auto* run : {&meetingProcessingTask_, &cancelFollowUp_, &meetingTimer_, &audioSessionLinkTask_,
                    &ambientActionTask_, &launchRecoveryTask_, &dictateTicker_, &captureWatch_, &silenceWatch_, &dictationTask_, &recallTask_, &commandTask_, &offerDismiss_, &rewriteTask_}) {
    if (*run) (*run)->cancel();
  }
}

std::chrono::nanoseconds AppDelegate::monotonicNow() const { return env_.clock->now(ClockKind::continuous); }
Date AppDelegate::wallNow() const { return env_.clock->wallNow(); }

void AppDelegate::setMeetingPhase(MeetingPhase phase) { phase_.set(phase); }

QCoro::Task<> AppDelegate::awaitRun(std::optional<Run> run) {
  if (run && run->task && !run->task->isReady()) {
    auto task = run->task;
    co_await *task;
  }
}

AppDelegate::Run AppDelegate::runOf(QCoro::Task<> task) {
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(std::move(task));
  return run;
}

void AppDelegate::returnToIdle() { setMeetingPhase(MeetingPhase::idle); }

lifecycle::MeetingRecording& AppDelegate::meeting() {
  if (!meeting_) meeting_ = env_.makeMeeting();
  return *meeting_;
}

// ---- Capture-busy rules

lifecycle::CaptureState AppDelegate::captureState() const {
  lifecycle::CaptureState state;
  state.phase = phase_.get();
  state.dictationHoldsCapture = !ownership_.isFree();
  state.isRunningRecall = isRunningRecall_;
  state.isRunningCommand = isRunningCommand_;
  state.screenCaptureBusy = screenCaptureBusy_ && screenCaptureBusy_();
  if (auto held = audioOwner_.held()) state.audioOwnerHolder = held->holder;
  return state;
}

bool AppDelegate::isCaptureBusy() const { return lifecycle::isCaptureBusy(captureState()); }

std::optional<std::string> AppDelegate::captureBusyReason() const {
  return lifecycle::captureBusyReason(captureState());
}

std::optional<std::string> AppDelegate::combinedBusyReason() const {
  return lifecycle::combinedBusyReason(ownership_, pendingStart_, captureBusyReason());
}

bool AppDelegate::refuseIfCaptureBusy(RedesignPanel::Mode mode) {
  const auto sentence = combinedBusyReason();
  if (!sentence) return false;
  renewNotchSession();
  if (env_.panel) {
    env_.panel->setCollapsed(false);
    if (!env_.panel->meetingLive()) env_.panel->setMode(mode);
    env_.panel->setPhase(DictatePhase::unavailable);
    env_.panel->setNote(QString::fromStdString(*sentence));
    const auto reason = captureBusyReason();
    env_.panel->setExternalBusyReason(reason ? std::optional<QString>(QString::fromStdString(*reason))
                                             : std::nullopt);
  }
  if (env_.showPanel) env_.showPanel();
  return true;
}

std::function<bool()> AppDelegate::externalCaptureProbe() {
  QPointer<AppDelegate> self(this);
  return [self] {
    if (!self) return false;
    auto state = self->captureState();
    state.audioOwnerHolder.reset();  // the owner does not consult itself
    return lifecycle::isCaptureBusy(state);
  };
}

void AppDelegate::renewNotchSession() {
  // Every rewrite of the previous session stops being current before the new one starts.
  transitionRewrite(rewrite_);
  setNotchSession(freshUUID());
  if (env_.panel) env_.panel->setIsTransforming(false);
}

void AppDelegate::setNotchSession(std::optional<std::string> session) {
  notchSession_ = session;
  sessionMirror_->set(std::move(session));
}

// ---- Erase handlers

void AppDelegate::clearRecallAnswer() {
  if (!env_.panel) return;
  env_.panel->setRecallAnswer({});
  env_.panel->setRecallSource({});
  env_.panel->setRecallCitation(std::nullopt);
  env_.panel->setRecallCitations({});
}

void AppDelegate::afterAllDataErased() { jobs_.afterAllDataErased(phase_.get() == MeetingPhase::idle); }

}  // namespace tessary
