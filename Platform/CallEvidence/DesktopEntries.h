// The desktop files that name installed applications (GIO): which one stands
// for a process, and its display name.
#pragma once

#include <optional>
#include <string>

namespace tessary::platform::callevidence {

struct DesktopEntry {
  std::string id;  // without ".desktop"
  std::string name;
};

// The entry whose id equals `sandboxID`, else whose StartupWMClass equals the
// window class, else whose executable's file name equals the binary.
std::optional<DesktopEntry> desktopEntryFor(const std::optional<std::string>& sandboxID,
                                            const std::optional<std::string>& windowClass,
                                            const std::optional<std::string>& binary);

}  // namespace tessary::platform::callevidence
