#include "App/DesignSystem/MotionQml.h"

#include "App/DesignSystem/Tokens/Spring.h"
#include "App/Dictation/DisplayOptionMonitors.h"

namespace tessary::design {

struct TYMotion::Observation {
  ChangeObservers::Token token;
};

namespace {
qreal spring(qreal t) { return springProgress(t); }
}  // namespace

TYMotion::TYMotion(QObject* parent) : QObject(parent), observation_(new Observation) {
  ReduceMotionMonitor& monitor = ReduceMotionMonitor::shared();
  reduceMotion_ = monitor.isOn();
  observation_->token = monitor.observe([this] {
    const bool on = ReduceMotionMonitor::shared().isOn();
    if (on == reduceMotion_) return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
  });
}

TYMotion::~TYMotion() { delete observation_; }

int TYMotion::duration() const {
  return static_cast<int>((reduceMotion_ ? kReducedMotionSeconds : kSpringDurationSeconds) * 1000);
}

QEasingCurve TYMotion::easing() const { return reduceMotion_ ? QEasingCurve(QEasingCurve::OutQuad) : springCurve(); }

QEasingCurve TYMotion::springCurve() {
  QEasingCurve curve;
  curve.setCustomType(spring);
  return curve;
}

}  // namespace tessary::design
