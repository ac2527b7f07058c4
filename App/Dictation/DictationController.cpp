#include "App/Dictation/DictationController.h"

namespace tessary::dictation {

void DictationController::publish() {
  for (const auto& observer : observers_) observer();
}

void DictationController::setState(DictationState state) {
  state_ = std::move(state);
  publish();
}

void DictationController::setModeName(std::string name) {
  modeName_ = std::move(name);
  publish();
}

void DictationController::setDidFallBackToClipboard(bool value) {
  didFallBackToClipboard_ = value;
  publish();
}

void DictationController::listen() {
  setDidFallBackToClipboard(false);
  setState(DictationState::of(DictationState::Case::invoked));
  setState(DictationState::of(DictationState::Case::listening));
}

void DictationController::beginTranscribing() {
  if (state_.kind == DictationState::Case::listening) setState(DictationState::of(DictationState::Case::transcribing));
}

}  // namespace tessary::dictation
