#include "Core/Json/Encoder.h"

#include <charconv>
#include <cmath>

#include "Core/Json/EncodingError.h"

namespace tessary::json {

Json encodeNumber(double value) {
  if (!std::isfinite(value)) {
    throw EncodingError("Unable to encode the non-finite number " + std::to_string(value) + " in JSON.");
  }
  return Json(value);
}

Json encodeNumber(float value) {
  if (!std::isfinite(value)) return encodeNumber(static_cast<double>(value));
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double widened = 0;
  std::from_chars(text, written.ptr, widened);
  return Json(widened);
}

Json singleCase(std::string_view caseName, Json payload) {
  Json object = Json::object();
  object[std::string(caseName)] = std::move(payload);
  return object;
}

}  // namespace tessary::json
