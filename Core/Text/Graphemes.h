// Grapheme-cluster boundaries as UTF-8 byte offsets, for modules that need to
// cut or test text on character boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessary::text::detail {

// Byte offsets of the character boundaries of `s`, starting with 0 and ending
// with s.size(); stops once `limit` characters have been found.
std::vector<std::size_t> graphemeBoundaries(std::string_view s, std::size_t limit = SIZE_MAX);

}  // namespace tessary::text::detail
