// Why a dictation could not start, or cannot deliver its text as usual, with
// the sentence and the action button the notch panel shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Models/OfflineAssetInventory.h"

namespace tessary::dictation {

struct DictationIssue {
  enum class Case {
    modelsMissing,
    speechModelMissing,
    speechModelFailed,
    microphonePermission,
    microphoneUnavailable,
    accessibilityOff
  };
  enum class Stage { openingMicrophone, transcribing };

  Case kind = Case::speechModelFailed;
  std::vector<models::Asset> missing;  // modelsMissing
  bool partial = false;                // modelsMissing, speechModelMissing

  std::string sentence() const;
  std::optional<std::string> actionTitle() const;
  friend bool operator==(const DictationIssue&, const DictationIssue&) = default;
};

// None when every required asset is ready, else the missing assets and
// whether a started download can be resumed.
std::optional<DictationIssue> modelsMissingIssue(const models::Status& status);

}  // namespace tessary::dictation
