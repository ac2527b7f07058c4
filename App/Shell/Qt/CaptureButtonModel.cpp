#include "App/Shell/Qt/CaptureButtonModel.h"

namespace tessary::shell {

void CaptureButtonModel::setScreen(const QString& screen) {
  if (screen == screen_) return;
  screen_ = screen;
  if (auto parsed = app::screenFromRawValue(screen.toStdString())) inputs_.screen = *parsed;
  state_ = captureButtonState(inputs_);
  Q_EMIT changed();
}

}  // namespace tessary::shell
