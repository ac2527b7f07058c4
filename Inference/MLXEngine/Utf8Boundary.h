// Where decoded model text may be cut: byte-fallback tokens deliver a
// character one byte at a time, so a streamed piece must not end inside one.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessary::inference::mlxengine {

// The length of `text` without a trailing character that has begun but is
// not complete yet. Ill-formed bytes that can never complete are kept.
std::size_t completeUtf8Length(std::string_view text);

}  // namespace tessary::inference::mlxengine
