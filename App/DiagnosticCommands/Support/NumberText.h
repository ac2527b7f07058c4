// A word read as a decimal number the way the verbs read option values: the
// whole word in the POSIX locale ("2.5", "1e3", "inf"), nothing for a word
// with a blank before or anything after the number.
#pragma once

#include <optional>
#include <string_view>

namespace tessary::headless {

std::optional<double> wholeDouble(std::string_view word);
std::optional<float> wholeFloat(std::string_view word);

}  // namespace tessary::headless
