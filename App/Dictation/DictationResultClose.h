// What the notch panel's dictation result card does once a dictation is
// finished; stored under "notch.afterDictation" by its raw value.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessary {

enum class DictationResultClose { closeAutomatically, keepForPolish, keepUntilClosed };

inline constexpr std::array<DictationResultClose, 3> allDictationResultCloses{
    DictationResultClose::closeAutomatically, DictationResultClose::keepForPolish,
    DictationResultClose::keepUntilClosed};

// "auto", "polish", "manual".
std::string_view rawValue(DictationResultClose value);

// Only the three raw values, exactly as stored (case-sensitive).
std::optional<DictationResultClose> dictationResultClose(std::string_view raw);

}  // namespace tessary
