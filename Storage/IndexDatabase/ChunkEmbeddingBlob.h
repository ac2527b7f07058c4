// The stored form of an embedding (chunks, document representations, turns):
// the elements as IEEE 754 32-bit floats in little-endian byte order, packed,
// with no header. NULL in the column means no embedding.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessary::embedding_blob {

// The bytes of the BLOB; an empty vector gives an empty text (a BLOB of no bytes).
std::string encode(const std::vector<float>& vector);

// No bytes read as no embedding; 1 to 3 bytes as an empty vector; otherwise
// the first length / 4 floats, trailing bytes ignored.
std::optional<std::vector<float>> decode(std::span<const std::byte> bytes);

}  // namespace tessary::embedding_blob
