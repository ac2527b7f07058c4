// Texts the design kit's views derive from their fields: upper-cased labels
// (full Unicode mapping, so ß becomes SS), a person's initials and zero-padded
// gutter numbers.
#pragma once

#include <string>
#include <string_view>

namespace tessary::design {

// The first character of each of the first two space-separated pieces
// (U+0020 only), upper-cased and joined; empty for a name without pieces.
std::string kitInitials(std::string_view name);
// The same, with "?" for an empty result.
std::string kitAvatarInitials(std::string_view name);

// The theme kit's avatar: the first characters of the first two pieces,
// joined and then upper-cased; "?" when there are none.
std::string themeAvatarInitials(std::string_view name);
// Which of the six avatar gradients the initials get (djb2 over the UTF-8
// bytes, modulo 6).
int avatarPaletteIndex(std::string_view initials);

// "%02d": 7 → "07", 123 → "123", -3 → "-3".
std::string gutterText(long long n);

}  // namespace tessary::design
