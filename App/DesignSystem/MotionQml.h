// Motion for QML: the system's Reduce Motion setting (GNOME's
// "enable-animations" off), and the duration and curve of a change that
// honours it: the spring normally, a 0.1 s ease-out with Reduce Motion on.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tessary::design {

class TYMotion : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TYMotion)
  QML_SINGLETON
  Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
  Q_PROPERTY(int duration READ duration NOTIFY reduceMotionChanged)
  Q_PROPERTY(QEasingCurve easing READ easing NOTIFY reduceMotionChanged)

 public:
  explicit TYMotion(QObject* parent = nullptr);
  ~TYMotion() override;

  bool reduceMotion() const { return reduceMotion_; }
  int duration() const;
  QEasingCurve easing() const;

  // The spring as an easing curve.
  static QEasingCurve springCurve();

 Q_SIGNALS:
  void reduceMotionChanged();

 private:
  bool reduceMotion_ = false;
  struct Observation;
  Observation* observation_ = nullptr;
};

}  // namespace tessary::design
