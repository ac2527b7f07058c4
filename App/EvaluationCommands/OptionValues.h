// How a headless verb reads its own arguments from the raw argument list.
// Only the first occurrence of an option counts; a value that begins with
// "--" is another option, so the value is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

std::optional<std::string> optionValue(std::string_view option, std::span<const std::string> arguments);

// The value read as a decimal integer: an optional leading "+" or "-", then
// ASCII digits only, within the signed 64-bit range; absent otherwise.
std::optional<std::int64_t> intOptionValue(std::string_view option, std::span<const std::string> arguments);

}  // namespace tessary
