#include "Inference/MLXEngine/Utf8Boundary.h"

namespace tessary::inference::mlxengine {

std::size_t completeUtf8Length(std::string_view text) {
  // Only the last three bytes can belong to an unfinished character.
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t expected = 1;
    if ((byte & 0xE0) == 0xC0) {
      expected = 2;
    } else if ((byte & 0xF0) == 0xE0) {
      expected = 3;
    } else if ((byte & 0xF8) == 0xF0) {
      expected = 4;
    }
    return back < expected ? size - back : size;
  }
  return size;
}

}  // namespace tessary::inference::mlxengine
