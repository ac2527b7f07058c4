// Window titles as applications expose them over the accessibility bus
// (AT-SPI): the names of each application's top-level windows.
// Every request is bounded by a quarter of a second.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary::platform::callevidence {

// Whether the accessibility bus answers.
bool accessibilityBusAnswers();
// The non-empty titles of the top-level windows of these processes; none when
// the bus does not answer.
std::optional<std::vector<std::string>> accessibleFrameTitles(const std::set<std::int32_t>& pids);

}  // namespace tessary::platform::callevidence
