// Test helper: the DecodingError that decoding JSON text as T throws, if any.
#pragma once

#include <optional>
#include <string_view>

#include "Core/Json/Coding.h"

namespace tessary::testing {

template <class T>
std::optional<json::DecodingError> decodeFailure(std::string_view text) {
  try {
    json::decodeText<T>(text);
  } catch (const json::DecodingError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace tessary::testing
