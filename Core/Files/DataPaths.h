// Where the user's data lives, and the test that keeps paths out of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessary::files {

// The production data root: $XDG_DATA_HOME/Tessary, or
// ~/.local/share/Tessary when XDG_DATA_HOME is unset, empty or relative.
// Worked out once per process, on first use, and fixed from then on.
const std::filesystem::path& productionDataRoot();

// The same rule for given values (HOME falls back to the password database).
std::filesystem::path dataRootFor(const std::optional<std::string>& xdgDataHome,
                                  const std::optional<std::string>& home);

// Scratch space: $XDG_RUNTIME_DIR when set and absolute, else /tmp.
std::filesystem::path temporaryDirectory();

// True when `path` is the production data root or lies below it (symbolic
// links resolved on both sides). Never fails.
bool isInsideProductionUserData(const std::filesystem::path& path);

}  // namespace tessary::files
