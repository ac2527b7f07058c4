// The notch panel's two preferences: what the dictation result card does
// afterwards ("notch.afterDictation") and how opaque the panel is
// ("notch.backgroundOpacity"). Loaded once from the store, every assignment
// written back at once. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Dictation/ChangeObservers.h"
#include "App/Dictation/DictationResultClose.h"
#include "App/Dictation/PreferenceStore.h"

namespace tessary {

inline constexpr double kDefaultNotchOpacity = 0.8;

// 0.8 for a value that is not finite, else the value limited to 0.3…1.
double clampOpacity(double value);

// The store suite of a scratch run: "ai.brakwell.tessary.notch.scratch."
// followed by the first 8 bytes (hex) of the SHA-256 of the override's
// normalised path; nothing without an override.
std::optional<std::string> scratchSuiteName(const std::optional<std::filesystem::path>& supportOverride);

// Opens the stores the notch preferences may use. `open` gives the suite of
// that name, or null when it cannot be opened; `standard` the user's store.
struct PreferenceSuites {
  std::function<std::shared_ptr<PreferenceStore>(const std::string& suiteName)> open;
  std::function<std::shared_ptr<PreferenceStore>()> standard;
};

// The scratch suite when there is an override, else a fresh suite of its own
// for a test process, else the standard store; a suite that cannot be opened
// falls through to the next choice.
std::shared_ptr<PreferenceStore> makeDefaults(const std::optional<std::filesystem::path>& supportOverride,
                                              bool isTestProcess, const PreferenceSuites& suites);

class NotchPreferences {
 public:
  explicit NotchPreferences(std::shared_ptr<PreferenceStore> defaults);

  // The process-wide instance, created on first use with the store that
  // `makeDefaults` picks from the installed environment (below).
  static NotchPreferences& shared();

  struct Environment {
    std::optional<std::filesystem::path> supportDirectoryOverride;
    bool isTestProcess = false;
    PreferenceSuites suites;
  };
  // Set by the application before the first use of `shared()`, with the
  // support-folder override of a scratch run; without it `shared()` uses
  // `applicationNotchEnvironment()` without an override.
  static void installSharedEnvironment(std::function<Environment()> environment);

  DictationResultClose afterDictation() const { return afterDictation_; }
  void setAfterDictation(DictationResultClose value);

  double backgroundOpacity() const { return backgroundOpacity_; }
  void setBackgroundOpacity(double value);

  // Told before every assignment of either preference, also one that assigns
  // the value already held.
  [[nodiscard]] ChangeObservers::Token observeWillChange(std::function<void()> callback) {
    return willChange_.add(std::move(callback));
  }

  const std::shared_ptr<PreferenceStore>& defaults() const { return defaults_; }

  static constexpr const char* kAfterDictationKey = "notch.afterDictation";
  static constexpr const char* kBackgroundOpacityKey = "notch.backgroundOpacity";

 private:
  std::shared_ptr<PreferenceStore> defaults_;
  DictationResultClose afterDictation_ = DictationResultClose::closeAutomatically;
  double backgroundOpacity_ = kDefaultNotchOpacity;
  ChangeObservers willChange_;
};

}  // namespace tessary
