// Symbol names used by the views, served on Linux by tinted Adwaita symbolic
// icons. Unknown names map to nothing (the view draws no icon).
#pragma once

#include <string>
#include <string_view>

namespace tessary::design {

inline constexpr std::string_view kSymbolFolder = "/usr/share/icons/Adwaita/scalable";

// The icon file below kSymbolFolder, e.g. "legacy/system-users-symbolic.svg";
// empty for an unknown name.
std::string_view symbolFile(std::string_view symbolName);

}  // namespace tessary::design
