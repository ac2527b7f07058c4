#include "App/MeetingLifecycle/SpeechModelTexts.h"

#include <algorithm>
#include <cmath>

namespace tessary::lifecycle {

int wholePercent(double progress) {
  if (!std::isfinite(progress)) return 0;
  return std::clamp(static_cast<int>(std::floor(progress * 100.0)), 0, 100);
}

std::string modelsDownloadingCaption(double progress) {
  return "Downloading Tessary's new models — " + std::to_string(wholePercent(progress)) +
         "%. Dictation is ready when this finishes.";
}

std::string speechModelDownloadNote(double progress) {
  return "Downloading the speech model… " + std::to_string(wholePercent(progress)) + "%";
}

std::string allModelsReadyCaption(const std::string& dictationKey) {
  return "All models are ready — tap " + dictationKey + " to dictate.";
}

std::string speechModelReadyCaption(const std::string& dictationKey) {
  return "The speech model is ready — tap " + dictationKey + " to dictate.";
}

}  // namespace tessary::lifecycle
