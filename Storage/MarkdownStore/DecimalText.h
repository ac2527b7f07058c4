// Numbers in the vault's front matter: the shortest decimal text that reads
// back as the same double, whole numbers with ".0" ("12.5", "60.0", "1e+16").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::vault {

// Plain decimal for magnitudes from 1e-4 up to 2^53, scientific notation with
// a signed two-digit exponent outside that; "inf", "-inf" and "nan" for the
// values that are not finite.
std::string shortestDecimalText(double value);

// The whole text read as a double; nothing when any of it is not part of the
// number (or the magnitude is out of range).
std::optional<double> parseDecimal(std::string_view text);

}  // namespace tessary::vault
