// The microphone button's words for QML.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary::dictation {

class MicButtonWords : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString help(bool active, bool permissionDenied) const;
  Q_INVOKABLE QString accessibilityLabel(bool active) const;
  Q_INVOKABLE QString accessibilityValue(bool active) const;
};

}  // namespace tessary::dictation
