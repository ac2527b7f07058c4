// Canonical text of a new random (version 4) UUID: 36 characters, hex digits
// in groups of 8-4-4-4-12 separated by hyphens.
#pragma once

#include <string>

namespace tessary {

enum class LetterCase { lower, upper };

std::string newUUIDText(LetterCase letterCase = LetterCase::lower);

}  // namespace tessary
