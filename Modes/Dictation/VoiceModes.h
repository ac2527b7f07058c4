// The built-in dictation modes: how a dictated text is cleaned before it is
// inserted into another application, and the names shown for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Template.h"

namespace tessary::VoiceModes {

inline constexpr std::string_view modeHeading = "MODE";
inline constexpr std::string_view cleanDisplayName = "Polish";

// The shared cleanup rules: the clean mode's whole prompt, and the first part
// of every other model-backed mode's prompt.
std::string_view cleanupContract();

// The six modes, made once on first use.
const Template& clean();
const Template& raw();
const Template& slack();
const Template& email();
const Template& code();
const Template& notes();

// clean, raw, slack, email, code, notes.
const std::vector<Template>& all();

// The clean mode, under its current and older names, shows as "Polish".
std::string displayName(std::string_view modeName);

// False only for the raw mode (any letter case): its text is inserted as heard.
bool isModelBacked(std::string_view modeName);

}  // namespace tessary::VoiceModes
