// The capture button's state for QML. The meeting and the transcripts
// controller are not built yet: until they are, the button reads their idle
// state and a press does nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/Shell/Rules/CaptureButtonState.h"

namespace tessary::shell {

class CaptureButtonModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(double opacity READ opacity NOTIFY changed)

 public:
  using QObject::QObject;

  QString screen() const { return screen_; }
  void setScreen(const QString& screen);
  QString label() const { return QString::fromStdString(state_.label); }
  QString icon() const { return QString::fromStdString(state_.icon); }
  QString tooltip() const { return QString::fromStdString(state_.tooltip); }
  bool running() const { return state_.running; }
  bool enabled() const { return state_.enabled; }
  double opacity() const { return state_.opacity; }

  Q_INVOKABLE void press() {}

 Q_SIGNALS:
  void changed();

 private:
  QString screen_;
  CaptureInputs inputs_;
  CaptureButtonState state_ = captureButtonState({});
};

}  // namespace tessary::shell
