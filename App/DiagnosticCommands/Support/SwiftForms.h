// Values written the way the reports have always shown them: a double or
// float in its shortest round-trip text with ".0" on whole numbers
// ("2.0", "0.1", "1e-05", "1e+16"), lists as ["a", "b"] or [], and maps as
// ["k": 1] or [:].
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary::headless {

std::string doubleDescription(double value);
std::string floatDescription(float value);

// A text as it appears inside a list or map: quoted, with \\, \", \n, \r, \t
// escaped.
std::string quotedText(std::string_view text);

// `items` are already written in their own form (quote texts with `quotedText`).
std::string listDescription(const std::vector<std::string>& items);
std::string mapDescription(const std::vector<std::pair<std::string, std::string>>& entries);

// A map of counts by text, as ["k": 1] or [:].
std::string countsDescription(const std::map<std::string, std::int64_t>& counts);

// Convenience for the common list of texts.
std::string textListDescription(const std::vector<std::string>& texts);

}  // namespace tessary::headless
