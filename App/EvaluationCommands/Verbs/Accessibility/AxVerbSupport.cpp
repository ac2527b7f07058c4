#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Clock.h"
#include "Platform/Accessibility/AxElement.h"
#include "Platform/Accessibility/FrontApplication.h"

namespace tessary::headless::ax_verbs {
namespace {

namespace ax = platform::ax;

std::string programName(int pid) {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return error ? std::string() : exe.filename().string();
}

}  // namespace

std::string quotedForm(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void waitSeconds(double seconds) {
  if (!(seconds > 0)) return;
  const auto clock = Clock::current();
  try {
    clock->sleepFor(ClockKind::continuous,
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
  } catch (const TessaryError&) {
    // Cancelled: the wait counts as finished.
  }
}

void blockFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::vector<int> runningApplications(std::string_view bundleID) {
  std::vector<int> found;
  if (bundleID.empty()) return found;
  for (const auto& app : ax::applications()) {
    const int pid = ax::axProcessId(app);
    if (pid <= 0) continue;
    const auto known = dictation::SafeTextReplacer::bundleIDOfProcess(pid);
    if ((known && *known == bundleID) || ax::axStringAttribute(app, "AXTitle") == bundleID ||
        programName(pid) == bundleID)
      found.push_back(pid);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::optional<std::string> wordAfter(std::string_view option, const std::vector<std::string>& arguments) {
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  if (at == arguments.end() || at + 1 == arguments.end()) return std::nullopt;
  return *(at + 1);
}

bool activateOrReport(const std::string& bundleID) {
  const auto running = runningApplications(bundleID);
  if (running.empty()) {
    writeErr(bundleID + " is not running.\n");
    return false;
  }
  ax::activateProcessWindow(running.front());
  return true;
}

std::optional<int> activateTarget(const std::vector<std::string>& arguments) {
  const auto bundleID = wordAfter("--ax-probe-app", arguments);
  if (!bundleID) return std::nullopt;
  const auto running = runningApplications(*bundleID);
  if (running.empty()) return std::nullopt;
  ax::activateProcessWindow(running.front());
  waitSeconds(1.5);
  return running.front();
}

}  // namespace tessary::headless::ax_verbs
