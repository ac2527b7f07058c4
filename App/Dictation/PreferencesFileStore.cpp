#include "App/Dictation/PreferencesFileStore.h"

#include "Core/Files/TestProcessGuard.h"
#include "Core/Log/Log.h"

namespace tessary {

std::optional<json::Json> PreferencesFileStore::value(std::string_view key) const { return file_->value(key); }

void PreferencesFileStore::setValue(std::string_view key, json::Json value) {
  try {
    file_->set(std::string(key), std::move(value));
  } catch (const std::exception& error) {
    log::line("notch", "Couldn't save " + std::string(key) + ": " + error.what());
  }
}

NotchPreferences::Environment applicationNotchEnvironment(
    std::optional<std::filesystem::path> supportDirectoryOverride) {
  NotchPreferences::Environment environment;
  environment.supportDirectoryOverride = std::move(supportDirectoryOverride);
  environment.isTestProcess = files::isTestProcess();
  bool testProcess = environment.isTestProcess;
  environment.suites.open = [testProcess](const std::string& name) -> std::shared_ptr<PreferenceStore> {
    if (testProcess) return std::make_shared<MemoryPreferenceStore>();
    auto file = platform::PreferencesFile::standardLocation().parent_path() / (name + ".json");
    return std::make_shared<PreferencesFileStore>(std::make_shared<platform::PreferencesFile>(file));
  };
  environment.suites.standard = [] {
    return std::make_shared<PreferencesFileStore>(platform::PreferencesFile::standard());
  };
  return environment;
}

}  // namespace tessary
