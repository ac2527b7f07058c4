#include "App/Dictation/Qml/DictationViewModels.h"

namespace tessary::dictation {

DictationPillViewModel::DictationPillViewModel(QObject* parent) : QObject(parent) {}

void DictationPillViewModel::follow(DictationController& controller) {
  auto update = [this, &controller] {
    present(controller.state(), controller.modeName(), controller.didFallBackToClipboard());
  };
  controller.observe(update);
  update();
}

void DictationPillViewModel::present(const DictationState& state, const std::string& modeName, bool copied) {
  presentation_ = PillPresentation::of(state, modeName, copied);
  modeName_ = modeName;
  Q_EMIT changed();
}

QString DictationPillViewModel::mark() const {
  switch (presentation_.mark) {
    case PillPresentation::Mark::inserted:
      return "inserted";
    case PillPresentation::Mark::copied:
      return "copied";
    case PillPresentation::Mark::warning:
      return "warning";
    case PillPresentation::Mark::idleDot:
      return "idle";
    case PillPresentation::Mark::listeningDot:
      return "listening";
    case PillPresentation::Mark::progress:
      return "progress";
  }
  return {};
}

void DictationPillViewModel::show(const QString& state, const QString& text, const QString& modeName, bool copied) {
  using Case = DictationState::Case;
  DictationState value;
  if (state == "success") value = DictationState::success(text.toStdString());
  else if (state == "error") value = DictationState::error(text.toStdString());
  else if (state == "invoked") value = DictationState::of(Case::invoked);
  else if (state == "listening") value = DictationState::of(Case::listening);
  else if (state == "transcribing") value = DictationState::of(Case::transcribing);
  present(value, modeName.toStdString(), copied);
}

NotchDrawerModel::NotchDrawerModel(QObject* parent) : QObject(parent) {
  opening_.setSingleShot(true);
  opening_.setInterval(20);
  connect(&opening_, &QTimer::timeout, this, [this] {
    open_ = true;
    Q_EMIT changed();
  });
}

void NotchDrawerModel::setState(const QString& state) {
  state_ = state;
  Q_EMIT changed();
}

void NotchDrawerModel::setCaption(const QString& caption) {
  caption_ = caption;
  Q_EMIT changed();
}

void NotchDrawerModel::setNotchWidth(double width) {
  notchWidth_ = width;
  Q_EMIT changed();
}

DrawerPresentation NotchDrawerModel::presentation() const {
  using State = DrawerPresentation::State;
  const State state = state_ == "done" ? State::done
                      : state_ == "transcribing" ? State::transcribing
                      : state_ == "listening"    ? State::listening
                                                 : State::hidden;
  return DrawerPresentation::of(state, caption_.toStdString());
}

QString NotchDrawerModel::text() const { return QString::fromStdString(presentation().text); }
QString NotchDrawerModel::accessibilityValue() const {
  return QString::fromStdString(presentation().accessibilityValue);
}
QString NotchDrawerModel::mark() const {
  switch (presentation().mark) {
    case DrawerPresentation::Mark::check:
      return "check";
    case DrawerPresentation::Mark::progress:
      return "progress";
    case DrawerPresentation::Mark::redDot:
      return "dot";
  }
  return {};
}

void NotchDrawerModel::reveal() {
  open_ = false;
  Q_EMIT changed();
  opening_.start();
}

}  // namespace tessary::dictation
