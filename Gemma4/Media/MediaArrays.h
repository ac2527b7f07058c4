// Plain arrays the media processors hand to the model side: values in
// row-major order with their shape. They stay free of tensor headers; the
// model code wraps them without copying.
#pragma once

#include <cstdint>
#include <vector>

namespace tessary::gemma4 {

template <class T>
struct MediaArray {
  std::vector<std::int64_t> shape;
  std::vector<T> values;
};

using FloatArray = MediaArray<float>;
using Int32Array = MediaArray<std::int32_t>;

// An 8-bit RGB picture, rows from the top, three bytes a pixel.
struct RGBImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

}  // namespace tessary::gemma4
