// What the accessibility verbs share: the quoted form of a text, waits that a
// cancellation ends early, the target application named by "--ax-probe-app"
// and the status codes of accessibility calls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::headless::ax_verbs {

// The bus reports no error codes: a refused call is -1, a success 0.
constexpr int kCallFailed = -1;
inline int statusCode(bool succeeded) { return succeeded ? 0 : kCallFailed; }
inline std::string statusWord(bool succeeded) { return succeeded ? "success" : std::to_string(kCallFailed); }

inline std::string truth(bool value) { return value ? "true" : "false"; }

// The text between double quotes, with quotes, backslashes and control
// characters escaped.
std::string quotedForm(std::string_view text);

// Waits on the continuous clock; a cancelled wait counts as finished.
void waitSeconds(double seconds);
// Sleeps the thread; nothing else runs meanwhile.
void blockFor(std::chrono::milliseconds duration);

// Processes on the accessibility bus whose bundle identifier, application
// name or program name is `bundleID`, lowest process id first.
std::vector<int> runningApplications(std::string_view bundleID);

// The word after the first `option`, unchanged (also when it begins "--").
std::optional<std::string> wordAfter(std::string_view option, const std::vector<std::string>& arguments);

// Activates the first running application with that bundle identifier; when
// none runs, writes "<id> is not running." on standard error and says so.
bool activateOrReport(const std::string& bundleID);

// Activates the first running application named by "--ax-probe-app" and waits
// 1.5 s; its process id, or nothing when none is named or running.
std::optional<int> activateTarget(const std::vector<std::string>& arguments);

}  // namespace tessary::headless::ax_verbs
