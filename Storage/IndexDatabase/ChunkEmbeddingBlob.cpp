#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tessary::embedding_blob {

namespace {

std::uint32_t toLittleEndian(std::uint32_t bits) {
  if constexpr (std::endian::native == std::endian::big) {
    return ((bits & 0xFFu) << 24) | ((bits & 0xFF00u) << 8) | ((bits >> 8) & 0xFF00u) | (bits >> 24);
  }
  return bits;
}

}  // namespace

std::string encode(const std::vector<float>& vector) {
  std::string bytes(vector.size() * 4, '\0');
  for (std::size_t i = 0; i < vector.size(); ++i) {
    const std::uint32_t bits = toLittleEndian(std::bit_cast<std::uint32_t>(vector[i]));
    std::memcpy(bytes.data() + i * 4, &bits, 4);
  }
  return bytes;
}

std::optional<std::vector<float>> decode(std::span<const std::byte> bytes) {
  if (bytes.empty()) return std::nullopt;
  std::vector<float> vector(bytes.size() / 4);
  for (std::size_t i = 0; i < vector.size(); ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, bytes.data() + i * 4, 4);
    vector[i] = std::bit_cast<float>(toLittleEndian(bits));
  }
  return vector;
}

}  // namespace tessary::embedding_blob
