// What an edited title hands to its caller: the draft without surrounding
// white space and line breaks, when that is not empty and differs from the
// title as it stands (exactly, letter case included).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::design {

std::optional<std::string> editableTitleCommit(std::string_view draft, std::string_view text);

}  // namespace tessary::design
