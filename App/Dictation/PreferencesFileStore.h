// The notch preferences' store over the application's preferences file.
#pragma once

#include <memory>

#include "App/Dictation/NotchPreferences.h"
#include "App/Dictation/PreferenceStore.h"
#include "Platform/Preferences/PreferencesFile.h"

namespace tessary {

class PreferencesFileStore final : public PreferenceStore {
 public:
  explicit PreferencesFileStore(std::shared_ptr<platform::PreferencesFile> file) : file_(std::move(file)) {}

  std::optional<json::Json> value(std::string_view key) const override;
  // A failed write is logged; the value stays in memory for this run.
  void setValue(std::string_view key, json::Json value) override;

 private:
  std::shared_ptr<platform::PreferencesFile> file_;
};

// The real environment for the given support-folder override (the shell's
// `supportDirectoryOverride()`, which the application hands over with
// `NotchPreferences::installSharedEnvironment` before the first use): a
// scratch suite is its own file beside the preferences file, a test
// process's suite lives in memory, the standard store is the preferences file.
NotchPreferences::Environment applicationNotchEnvironment(
    std::optional<std::filesystem::path> supportDirectoryOverride = std::nullopt);

}  // namespace tessary
