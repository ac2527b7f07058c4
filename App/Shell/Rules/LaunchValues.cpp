#include "App/Shell/Rules/LaunchValues.h"

namespace tessary::shell {

namespace {
LaunchValues& storage() {
  static LaunchValues values;
  return values;
}
}  // namespace

const LaunchValues& launchValues() { return storage(); }

void recordLaunchValues(LaunchValues values) { storage() = std::move(values); }

bool isOnboardingDue(const LaunchValues& values, bool onboardingDone) {
  if (values.forceOnboarding) return true;
  if (values.skipOnboarding) return false;
  return !onboardingDone;
}

bool isOnboardingDue(const LaunchValues& values, const platform::PreferencesFile& preferences) {
  return isOnboardingDue(values, preferences.boolean(kOnboardingDoneKey).valueOr(false));
}

std::optional<std::string> launchValueAfter(const std::vector<std::string>& arguments, std::string_view option) {
  for (std::size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i] == option) return i + 1 < arguments.size() ? std::optional(arguments[i + 1]) : std::nullopt;
  return std::nullopt;
}

}  // namespace tessary::shell
