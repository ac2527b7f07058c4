// Writing records as JSON: objects keep the order in which members are put,
// optionals are written only when present (never as null), doubles and dates
// are numbers in their shortest round-trip form.
//
// A record type encodes itself with `json::Json toJson() const`; `encode`
// reaches it, the scalars, `Date`, raw-value enumerations and vectors.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary::json {

template <class T>
concept EncodableRecord = requires(const T& value) {
  { value.toJson() } -> std::convertible_to<Json>;
};

// A double as a JSON number. Fails with `EncodingError` for NaN and the
// infinities, which JSON cannot hold.
Json encodeNumber(double value);
// A float as the double nearest to its own shortest text, so 0.1f writes 0.1.
Json encodeNumber(float value);
// Seconds since 2001-01-01T00:00:00Z, fraction kept.
inline Json encodeDate(Date date) {
  return encodeNumber(date.sinceReference);
}

template <class T>
Json encode(const T& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    return Json(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Json(std::string(std::string_view(value)));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return Json(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return Json(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return encodeNumber(value);
  } else if constexpr (std::is_same_v<T, Date>) {
    return encodeDate(value);
  } else if constexpr (RawValueEnum<T>) {
    return Json(std::string(rawValue(value)));
  } else if constexpr (EncodableRecord<T>) {
    return value.toJson();
  } else if constexpr (std::ranges::input_range<T>) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(encode(element));
    return array;
  } else {
    static_assert(!sizeof(T), "no JSON encoding for this type");
  }
}

// Builds one JSON object, members in the order they are put.
class ObjectEncoder {
 public:
  template <class T>
  ObjectEncoder& put(std::string_view key, const T& value) {
    object_[std::string(key)] = encode(value);
    return *this;
  }
  // Leaves the key out when the value is absent.
  template <class T>
  ObjectEncoder& putIfPresent(std::string_view key, const std::optional<T>& value) {
    if (value) put(key, *value);
    return *this;
  }
  // Hands over the object; the encoder is left empty.
  Json finish() { return std::exchange(object_, Json::object()); }

 private:
  Json object_ = Json::object();
};

// An enumeration case with payloads: {"<caseName>": payload}; a case without
// payload holds an empty object.
Json singleCase(std::string_view caseName, Json payload = Json::object());

}  // namespace tessary::json
