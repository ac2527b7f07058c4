// The values the windowed launch records once, before any view exists, for
// the parts that read them later (window root, application delegate, first-
// run flow). A headless run leaves them empty.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Preferences/PreferencesFile.h"

namespace tessary::shell {

struct LaunchValues {
  std::optional<std::string> scratchVault;  // as typed
  std::set<std::string> options;            // launch option names; values stay in the argument list
  bool forceOnboarding = false;
  bool skipOnboarding = false;
};

const LaunchValues& launchValues();
// Called once by the windowed launch.
void recordLaunchValues(LaunchValues values);

inline constexpr char kOnboardingDoneKey[] = "onboarding.v1.done";

// The first-run gate: forced, else skipped for demonstrations, else due until
// the user finished it.
bool isOnboardingDue(const LaunchValues& values, bool onboardingDone);
bool isOnboardingDue(const LaunchValues& values, const platform::PreferencesFile& preferences);

// The argument after the first one equal to `option`; none when the option is
// missing or last on the line.
std::optional<std::string> launchValueAfter(const std::vector<std::string>& arguments, std::string_view option);

}  // namespace tessary::shell
