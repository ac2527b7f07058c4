// Where the application keeps its support files (side stores, crash reports,
// a scratch library's index): $XDG_DATA_HOME/Tessary, or a folder the whole
// process is pointed at (a scratch library, a test's temporary library).
// A test process is stopped the moment it would resolve the real folder.
// Safe to call from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessary::shell {

// The application's identifier; Linux has no bundle to read it from.
inline constexpr std::string_view kBundleID = "ai.brakwell.tessary";
// What a second launch asks the running copy to do; fixed, not derived from
// the identifier.
inline constexpr std::string_view kRaiseNotificationName = "ai.brakwell.tessary.raise";

// The support folder. Creates nothing for the real folder; creates the
// override folder (ignoring a failure). Stops a test process that has no
// override, or whose override lies inside the real data folder.
std::filesystem::path appSupportDirectory();

// The subfolder `name` of the support folder, created with its parents.
// Throws std::filesystem::filesystem_error when it cannot be created, and
// TessaryError::invalidInput when `name` is not one path component.
std::filesystem::path supportSubdirectory(std::string_view name);

// The file `fileName` in the support folder (the folder is created, the file
// is not). Same errors as supportSubdirectory.
std::filesystem::path supportFileURL(std::string_view fileName);

bool isSupportDirectoryOverridden();
std::optional<std::filesystem::path> supportDirectoryOverride();
// Set by the scratch library and by test support; none clears it.
void setSupportDirectoryOverride(std::optional<std::filesystem::path> folder);

// Whether this process runs tests (fixed on first use).
bool isTestProcess();

}  // namespace tessary::shell
