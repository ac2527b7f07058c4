// The classic embedding: a deterministic bag of hashed features (the words
// and the character 3- to 5-grams of the NFC, lower-cased text) folded into
// 512 floats and scaled to unit length. Needs no model, so every non-blank
// text gets a vector.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tessary::memory {

inline constexpr std::size_t kClassicDimensions = 512;

// Nothing for blank text.
std::optional<std::vector<float>> hashedNgramEmbedding(std::string_view text);

}  // namespace tessary::memory
