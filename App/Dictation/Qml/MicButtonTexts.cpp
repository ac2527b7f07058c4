#include "App/Dictation/Qml/MicButtonTexts.h"

#include "App/Dictation/VoiceInputController.h"

namespace tessary::dictation {

QString MicButtonWords::help(bool active, bool permissionDenied) const {
  return QString::fromStdString(MicButtonTexts::of(active, permissionDenied).help);
}
QString MicButtonWords::accessibilityLabel(bool active) const {
  return QString::fromStdString(MicButtonTexts::of(active, false).accessibilityLabel);
}
QString MicButtonWords::accessibilityValue(bool active) const {
  return QString::fromStdString(MicButtonTexts::of(active, false).accessibilityValue);
}

}  // namespace tessary::dictation
