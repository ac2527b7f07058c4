// Plain-text evidence in the library's "CrashReports" folder when Tessary
// dies: a report for a fatal signal, one for an uncaught exception, and, at
// the next launch, one for a run that ended without a clean quit (its run
// marker ".running-<pid>" was still there).
//
// The signal handler does only async-signal-safe work: it runs on an
// alternate stack (so a stack overflow is reported too), writes to a path
// prepared at install with open/write/close, prints raw frames with
// backtrace_symbols_fd (backtrace is primed at install, so it does not load
// libgcc inside the handler) and re-raises the signal with its default action.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Core/Base/Date.h"

namespace tessary::lifecycle::crash {

// The support directory's "CrashReports" folder, where every report goes.
inline std::filesystem::path crashReportsFolder(const std::filesystem::path& supportDirectory) {
  return supportDirectory / "CrashReports";
}

// "version (build)", a missing part written as "—".
std::string versionLine(const std::optional<std::string>& version, const std::optional<std::string>& build);

// The local time as "yyyy-MM-dd_HH-mm-ss".
std::string timeStamp(Date when);

// Installs the reporter for `folder` (created on demand). A second call in the
// same process does nothing. The signal handler's alternate stack serves the
// installing thread.
void installCrashReporter(const std::filesystem::path& folder, std::string versionLine);

// Removes this process's run marker; errors are ignored.
void markCleanExit();

// Whether a run marker named `name` belongs to a run that is over: its id is
// missing or not a number, or no process with it exists. This process's own
// marker is never stale.
bool isStaleRunMarker(std::string_view name, pid_t self);

// The newest report in `folder` (run markers left out), to be selected when
// the reports are revealed; none when there is no report.
std::optional<std::filesystem::path> newestCrashReport(const std::filesystem::path& folder);

// The report texts, exposed for the headless crash check.
std::string uncleanShutdownReport(const std::string& stamp, const std::string& priorRun,
                                  const std::string& versionLine);
std::string exceptionReport(const std::string& stamp, const std::string& versionLine, const std::string& name,
                            const std::optional<std::string>& reason, const std::string& callStack);

}  // namespace tessary::lifecycle::crash
