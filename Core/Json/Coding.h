// One include for code that reads and writes records as JSON text.
#pragma once

#include <string>
#include <string_view>

#include "Core/Json/Decoder.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/Encoder.h"
#include "Core/Json/EncodingError.h"
#include "Core/Json/JsonText.h"

namespace tessary::json {

// Parses `text` and decodes it as T; any failure is a `DecodingError`.
template <class T>
T decodeText(std::string_view text) {
  return decode<T>(parse(text));
}

template <class T>
std::string encodeText(const T& value) {
  return serialize(encode(value));
}

}  // namespace tessary::json
