// Whether a text can be set in the display serif: all or nothing. A text with
// one character the serif lacks is set wholly in the fallback serif rather
// than in a per-glyph mix of faces.
#pragma once

#include <functional>
#include <string_view>

namespace tessary::design {

// Whether `scalar` is in the display face's character set; absent when the
// face is not available at all.
using Coverage = std::function<bool(char32_t scalar)>;

// False when there is no coverage. Otherwise true when every scalar is white
// space (Unicode White_Space), below U+0020, or covered. Stops at the first
// scalar that fails.
bool canDisplay(std::u32string_view text, const Coverage& coverage);

}  // namespace tessary::design
