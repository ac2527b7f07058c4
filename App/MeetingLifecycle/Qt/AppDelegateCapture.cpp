// The dictation's hold on the microphone: claiming, stopping, releasing and
// forcing it free, the dictation key, the busy notice, and the three
// watchdogs that run while the microphone is open.
#include <QUuid>

#include <cmath>
#include <cstdio>

#include "App/MeetingLifecycle/DictationWatchdogs.h"
#include "App/MeetingLifecycle/MeetingStartRules.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/RewriteTransition.h"
#include "App/MeetingLifecycle/Qt/ClockSleep.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Task.h"

namespace tessary {

using lifecycle::CaptureOwnership;

namespace {
void debugLine(const std::string& text) { log::line("dictation", text); }
}  // namespace

void AppDelegate::setOwnership(CaptureOwnership ownership) {
  ownership_ = std::move(ownership);
  Q_EMIT captureStateChanged();
}

std::string AppDelegate::claimCapture() {
  const std::string session = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  setOwnership(CaptureOwnership::capturing(session));
  setNotchSession(session);
  pendingStart_ = false;
  captureStarted_ = false;
  micStreamEnded_ = false;
  micChunks_ = 0;
  micMaxRMS_ = 0;
  lastActivity_ = monotonicNow();
  return session;
}

void AppDelegate::stopDictation() {
  if (ownership_.kind == CaptureOwnership::Kind::capturing) {
    if (captureStarted_) {
      if (dictateTicker_) dictateTicker_->cancel();
      setOwnership(CaptureOwnership::draining(ownership_.session));
      if (env_.panel) {
        env_.panel->setHandsFree(false);
        env_.panel->setPhase(DictatePhase::finishing);
        env_.panel->setNote({});
      }
    } else {
      cancelDictationTask();  // the start path then releases the session
    }
  }
  stopCaptureSession();
}

void AppDelegate::cancelDictationTask() {
  if (dictationTask_) dictationTask_->cancel();
  if (env_.dictation.cancelDictationTask) env_.dictation.cancelDictationTask();
}

void AppDelegate::stopCaptureSession() {
  if (auto services = env_.dictationServices) spawnDetached([services] { services->stopMicrophone(); });
  if (env_.dictation.stopCaptureSession) env_.dictation.stopCaptureSession();
}

void AppDelegate::releaseCapture(const std::string& session) {
  if (ownership_.isFree() || ownership_.session != session) return;  // a late release of an older dictation
  setOwnership(CaptureOwnership{});
  for (auto* watch : {&silenceWatch_, &captureWatch_, &dictateTicker_}) {
    if (*watch) (*watch)->cancel();
  }
  if (pendingStart_) {
    pendingStart_ = false;
    toggleDictation();
  }
}

void AppDelegate::forceReleaseCapture() {
  for (auto* watch : {&captureWatch_, &dictateTicker_, &silenceWatch_}) {
    if (*watch) (*watch)->cancel();
  }
  cancelDictationTask();
  stopCaptureSession();
  setOwnership(CaptureOwnership{});
  pendingStart_ = false;
  if (env_.panel) env_.panel->setHandsFree(false);
  if (env_.hidePanel) env_.hidePanel();
}

void AppDelegate::toggleDictation() {
  if (!ownership_.isFree()) return stopDictation();
  if (isCaptureBusy()) return showCaptureBusy();
  // A rewrite in flight is no longer current and is cancelled before the dictation writes.
  transitionRewrite(rewrite_);
  if (env_.panel) env_.panel->setIsTransforming(false);
  startDictation();
}

void AppDelegate::dictationKeyPressed() {
  switch (ownership_.kind) {
    case CaptureOwnership::Kind::capturing:
      return stopDictation();
    case CaptureOwnership::Kind::draining:
      pendingStart_ = !pendingStart_;
      if (env_.panel) {
        env_.panel->setNote(pendingStart_ ? "Finishing previous dictation… Starting when ready."
                                          : "Cancelled — finishing the previous dictation.");
      }
      return;
    case CaptureOwnership::Kind::free:
      if (captureBusyReason()) return showCaptureBusy();
      return toggleDictation();
  }
}

void AppDelegate::showCaptureBusy() {
  const auto reason = captureBusyReason();
  renewNotchSession();
  if (env_.panel) {
    env_.panel->setCollapsed(false);
    if (!env_.panel->meetingLive()) env_.panel->setMode(RedesignPanel::Mode::dictate);
    env_.panel->setPhase(DictatePhase::unavailable);
    env_.panel->setNote(QString::fromStdString(reason.value_or("Another recording is using the microphone.")));
    env_.panel->setExternalBusyReason(reason ? std::optional<QString>(QString::fromStdString(*reason)) : std::nullopt);
  }
  if (env_.showPanel) env_.showPanel();
}

// ---- What the microphone stream reports

void AppDelegate::noteMicStreamOpened() {
  captureStarted_ = true;
  micStreamEnded_ = false;
  lastActivity_ = monotonicNow();
  if (ownership_.isFree()) return;
  if (env_.panel) env_.panel->setElapsed("0:00");
  for (auto* watch : {&dictateTicker_, &captureWatch_, &silenceWatch_}) {
    if (*watch) (*watch)->cancel();
  }
  Run ticker;
  ticker.task = std::make_shared<QCoro::Task<>>(runDictateTicker(monotonicNow(), ticker.stop->get_token()));
  dictateTicker_ = std::move(ticker);
  Run capture;
  capture.task = std::make_shared<QCoro::Task<>>(runCaptureWatch(capture.stop->get_token()));
  captureWatch_ = std::move(capture);
  Run silence;
  silence.task = std::make_shared<QCoro::Task<>>(runSilenceWatch(ownership_.session, silence.stop->get_token()));
  silenceWatch_ = std::move(silence);
}

void AppDelegate::noteMicChunk(float rms) {
  ++micChunks_;
  if (rms > micMaxRMS_) micMaxRMS_ = rms;
}

void AppDelegate::noteRecognisedPiece() {
  lastActivity_ = monotonicNow();
  if (captureWatch_) captureWatch_->cancel();
}

void AppDelegate::noteMicStreamEnded() { micStreamEnded_ = true; }

// ---- Watchdogs

QCoro::Task<> AppDelegate::runDictateTicker(std::chrono::nanoseconds startedAt, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto clock = env_.clock;
  auto ticking = [&] {
    if (!self || stop.stop_requested() || ownership_.isFree() || !env_.panel) return false;
    const DictatePhase phase = env_.panel->phase();
    return phase == DictatePhase::listening || phase == DictatePhase::inserting;
  };
  while (ticking()) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(monotonicNow() - startedAt).count();
    env_.panel->setElapsed(QString::fromStdString(lifecycle::meetingElapsedText(seconds)));
    auto sleep = lifecycle::sleepOnClock(clock, ClockKind::continuous, std::chrono::seconds(1), stop);
    if (!co_await std::move(sleep)) co_return;
  }
}

QCoro::Task<> AppDelegate::runCaptureWatch(std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto sleep = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, std::chrono::seconds(6), stop);
  if (!co_await std::move(sleep) || !self) co_return;
  if (ownership_.isFree() || !captureStarted_) co_return;
  if (env_.panel && !env_.panel->caption().isEmpty()) co_return;
  const auto verdict = lifecycle::captureWatchVerdict(micChunks_, micMaxRMS_);
  if (verdict == lifecycle::CaptureWatchVerdict::keepListening) {
    debugLine("capture watchdog 6s: no words yet but mic is LIVE (maxRMS=" + lifecycle::micLevelText(micMaxRMS_) + ") → keep listening");
    co_return;
  }
  debugLine("capture watchdog 6s: mic dead (chunks=" + std::to_string(micChunks_) + " maxRMS=" + lifecycle::micLevelText(micMaxRMS_) +
            ") → ending");
  stopDictation();
  if (env_.panel) {
    env_.panel->setPhase(verdict == lifecycle::CaptureWatchVerdict::noChunks ? DictatePhase::micError
                                                                             : DictatePhase::noSpeech);
  }
}

QCoro::Task<> AppDelegate::runSilenceWatch(std::string session, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto clock = env_.clock;
  constexpr double kLimit = 90;
  auto watching = [&] {
    return self && !stop.stop_requested() && ownership_.kind == CaptureOwnership::Kind::capturing && captureStarted_;
  };
  while (watching()) {
    auto tick = lifecycle::sleepOnClock(clock, ClockKind::continuous, std::chrono::seconds(1), stop);
    co_await std::move(tick);
    if (!watching()) co_return;
    const double idle = std::chrono::duration<double>(monotonicNow() - lastActivity_).count();
    if (idle >= kLimit) {
      debugLine("activity watchdog: " + std::to_string(static_cast<long long>(idle)) + "s idle ≥ 90s → ending (abandoned session)");
      stopDictation();
      std::stop_source never;
      auto grace = lifecycle::sleepOnClock(clock, ClockKind::continuous, std::chrono::seconds(3), never.get_token());
      co_await std::move(grace);
      if (!self) co_return;
      const bool held = !ownership_.isFree() && ownership_.session == session;
      if (lifecycle::shouldForceRelease(held, micStreamEnded_)) forceReleaseCapture();
      co_return;
    }
    if (!env_.panel) continue;
    if (auto note = lifecycle::activityNote(idle, env_.panel->note().toStdString(), env_.dictation.keyName)) {
      env_.panel->setNote(QString::fromStdString(*note));
    }
  }
}

}  // namespace tessary
