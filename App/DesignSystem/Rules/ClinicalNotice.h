// The caution under an output written by a clinical-note template, and the
// rule that decides when it belongs there. Template identifiers are compared
// as parsed UUIDs, so letter case does not matter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/Output.h"

namespace tessary::design {

inline constexpr char kClinicalNoticeText[] = "AI-generated from your recording. Check it before you rely on it.";

// The canonical lower-case text of a UUID written as 8-4-4-4-12 hex digits
// (either case); none for anything else.
std::optional<std::string> parsedUUID(std::string_view text);

// Whether the identifier (already parsed) is a built-in clinical-note
// template's: the one derived from "clinical." and a format's key.
bool isClinicalTemplateID(const std::string& parsedID);

// A recorded recipe decides alone; without one, a summary whose category is
// a clinical format key.
bool clinicalNoticeApplies(const Output& output);

}  // namespace tessary::design
