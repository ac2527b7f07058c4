// What the panel says while the models dictation needs are downloaded and
// loaded: the two download services' states and the sentences built from
// their progress. The dictation key is named as bound.
#pragma once

#include <string>

namespace tessary::lifecycle {

// A state of the model update or of the required-models download.
struct ModelDownloadState {
  enum class Case { idle, downloading, failed, done };
  Case kind = Case::idle;
  double progress = 0;  // 0 to 1 while downloading

  static ModelDownloadState downloading(double progress) { return {Case::downloading, progress}; }
  static ModelDownloadState of(Case kind) { return {kind, 0}; }
};

// The whole part of 100 × progress, kept within 0 to 100.
int wholePercent(double progress);
std::string modelsDownloadingCaption(double progress);
std::string speechModelDownloadNote(double progress);
std::string allModelsReadyCaption(const std::string& dictationKey);
std::string speechModelReadyCaption(const std::string& dictationKey);

inline constexpr const char* kDownloadDidntFinish =
    "Download didn't finish — check your internet connection and try again.";
inline constexpr const char* kSpeechModelDidntStart =
    "The on-device speech model is here but didn't start. Try again — if it keeps failing, quit and reopen Tessary.";

}  // namespace tessary::lifecycle
