#include "App/Dictation/NotchPreferences.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

#include "App/Dictation/PreferencesFileStore.h"
#include "Core/Domain/UUIDText.h"

namespace tessary {

double clampOpacity(double value) {
  if (!std::isfinite(value)) return kDefaultNotchOpacity;
  return std::min(std::max(value, 0.3), 1.0);
}

namespace {

std::string standardizedPath(const std::filesystem::path& path) {
  auto normal = std::filesystem::absolute(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string sha256Prefix(const std::string& text, int bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (int i = 0; i < bytes && i < static_cast<int>(length); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::function<NotchPreferences::Environment()>& sharedEnvironment() {
  static std::function<NotchPreferences::Environment()> environment;
  return environment;
}

}  // namespace

std::optional<std::string> scratchSuiteName(const std::optional<std::filesystem::path>& supportOverride) {
  if (!supportOverride) return std::nullopt;
  return "ai.brakwell.tessary.notch.scratch." + sha256Prefix(standardizedPath(*supportOverride), 8);
}

std::shared_ptr<PreferenceStore> makeDefaults(const std::optional<std::filesystem::path>& supportOverride,
                                              bool isTestProcess, const PreferenceSuites& suites) {
  if (auto name = scratchSuiteName(supportOverride); name && suites.open) {
    if (auto store = suites.open(*name)) return store;
  }
  if (isTestProcess && suites.open) {
    if (auto store = suites.open("tessary.notch." + newUUIDText(LetterCase::upper))) return store;
  }
  if (suites.standard) {
    if (auto store = suites.standard()) return store;
  }
  return std::make_shared<MemoryPreferenceStore>();
}

NotchPreferences::NotchPreferences(std::shared_ptr<PreferenceStore> defaults) : defaults_(std::move(defaults)) {
  if (auto stored = defaults_->value(kAfterDictationKey); stored && stored->is_string()) {
    afterDictation_ = dictationResultClose(stored->get<std::string>()).value_or(DictationResultClose::closeAutomatically);
  }
  if (auto stored = defaults_->value(kBackgroundOpacityKey); stored && stored->is_number()) {
    backgroundOpacity_ = clampOpacity(stored->get<double>());
  }
}

NotchPreferences& NotchPreferences::shared() {
  static NotchPreferences* instance = [] {
    auto environment = sharedEnvironment() ? sharedEnvironment()() : applicationNotchEnvironment();
    return new NotchPreferences(
        makeDefaults(environment.supportDirectoryOverride, environment.isTestProcess, environment.suites));
  }();
  return *instance;
}

void NotchPreferences::installSharedEnvironment(std::function<Environment()> environment) {
  sharedEnvironment() = std::move(environment);
}

void NotchPreferences::setAfterDictation(DictationResultClose value) {
  willChange_.notify();
  afterDictation_ = value;
  defaults_->setValue(kAfterDictationKey, std::string(rawValue(value)));
}

void NotchPreferences::setBackgroundOpacity(double value) {
  willChange_.notify();
  backgroundOpacity_ = value;
  auto clamped = clampOpacity(backgroundOpacity_);
  // NaN never equals itself, so it is replaced too.
  if (!(clamped == backgroundOpacity_)) setBackgroundOpacity(clamped);
  defaults_->setValue(kBackgroundOpacityKey, clamped);
}

}  // namespace tessary
