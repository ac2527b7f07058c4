// What /proc tells about a process: its parent, its name, and the sandboxed
// application (Flatpak or Snap) it belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::platform::callevidence {

std::optional<std::int32_t> parentPID(std::int32_t pid);
// The kernel's command name ("comm").
std::optional<std::string> processName(std::int32_t pid);
// The Flatpak application id ("org.mozilla.firefox") or Snap name ("zoom-client").
std::optional<std::string> sandboxAppID(std::int32_t pid);

// The parsers, for tests.
std::optional<std::int32_t> parentFromStat(const std::string& stat);
std::optional<std::string> sandboxAppFromCgroup(const std::string& cgroup);

}  // namespace tessary::platform::callevidence
