// Reading records from JSON with Swift's decoding rules: a missing required
// key, a null where a value is required, a value of the wrong JSON type or a
// raw value outside its enumeration fails the whole record with a
// `DecodingError` that names the coding path; an optional key that is missing
// or null reads as absent; unknown keys are ignored.
//
// A record type decodes itself with `static T fromJson(const json::Decoder&)`;
// `as<T>()` and `get<T>(key)` reach it, the scalars, `Date`, raw-value
// enumerations and vectors of any of these.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/Json.h"
#include "Core/Json/JsonText.h"
#include "Core/Json/RawValue.h"

namespace tessary::json {

class Decoder;

template <class T>
concept DecodableRecord = requires(const Decoder& decoder) {
  { T::fromJson(decoder) } -> std::same_as<T>;
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

class Decoder {
 public:
  // The root of one decoding. `value` must outlive this decoder and every
  // decoder made from it.
  Decoder(const Value& value) : value_(&value) {}  // NOLINT(google-explicit-constructor): reads as the value
  // A decoder only points at its value, so it must not be made from a temporary.
  Decoder(const Value&& value) = delete;

  const Value& value() const { return *value_; }
  // Dotted path from the root; "" at the root, "[i]" for array elements.
  const std::string& codingPath() const { return path_; }

  // The member `key` of this object. Fails with typeMismatch when this is not
  // an object, keyNotFound when the key is missing, valueNotFound when null.
  Decoder at(std::string_view key) const;
  // The member `key`, or none when it is missing or null.
  std::optional<Decoder> optional(std::string_view key) const;

  template <class T>
  T get(std::string_view key) const {
    return at(key).as<T>();
  }
  template <class T>
  std::optional<T> getOptional(std::string_view key) const {
    if (auto member = optional(key)) return member->as<T>();
    return std::nullopt;
  }

  // The elements of this array, each with its own path.
  std::vector<Decoder> elements() const;

  // An enumeration with payloads: of this object's keys, exactly one must be
  // among `caseNames` (others are ignored); otherwise typeMismatch with
  // "Invalid number of keys found, expected one.". Returns the index of that
  // case in `caseNames` and the decoder of its value, which must be an object.
  std::pair<std::size_t, Decoder> singleCase(std::initializer_list<std::string_view> caseNames) const;

  // Fails unless this value is an object (valueNotFound for null).
  void requireObject() const;

  std::string string() const;
  bool boolean() const;
  // Only JSON integers: a number with a fraction or exponent is a typeMismatch.
  std::int64_t int64() const;
  // Any JSON number.
  double number() const;
  // A number of seconds since 2001-01-01T00:00:00Z.
  Date date() const;

  template <class T>
  T as() const;

  [[noreturn]] void failTypeMismatch(std::string_view expectedType) const;
  [[noreturn]] void failDataCorrupted(std::string debugDescription) const;

 private:
  Decoder(const Value& value, std::string path) : value_(&value), path_(std::move(path)) {}
  Decoder child(const Value& value, std::string_view key) const;

  template <class T>
  T integer() const;
  void requireNonNull(std::string_view expectedType) const;

  const Value* value_;
  std::string path_;
};

template <class T>
T Decoder::integer() const {
  if constexpr (std::is_same_v<T, std::uint64_t>) {
    requireNonNull("UInt64");
    if (value_->is_number_unsigned()) return value_->get<std::uint64_t>();
    if (value_->is_number_integer()) {
      const std::int64_t v = value_->get<std::int64_t>();
      if (v < 0) failDataCorrupted("Number " + std::to_string(v) + " does not fit in UInt64.");
      return static_cast<std::uint64_t>(v);
    }
    failTypeMismatch("UInt64");
  } else {
    const std::int64_t v = int64();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 &&
         static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
      failDataCorrupted("Number " + std::to_string(v) + " does not fit in " +
                        (std::is_signed_v<T> ? "Int" : "UInt") + std::to_string(sizeof(T) * 8) + ".");
    }
    return static_cast<T>(v);
  }
}

template <class T>
T Decoder::as() const {
  if constexpr (std::is_same_v<T, Value>) {
    return *value_;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return boolean();
  } else if constexpr (std::is_integral_v<T>) {
    return integer<T>();
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(number());
  } else if constexpr (std::is_same_v<T, Date>) {
    return date();
  } else if constexpr (RawValueEnum<T>) {
    const std::string text = string();
    if (auto value = fromRawValue<T>(text)) return *value;
    failDataCorrupted("Cannot initialize " + std::string(rawValueTypeName<T>()) +
                      " from invalid String value " + excerpt(text));
  } else if constexpr (detail::IsVector<T>::value) {
    T result;
    for (const Decoder& element : elements()) result.push_back(element.as<typename T::value_type>());
    return result;
  } else if constexpr (DecodableRecord<T>) {
    return T::fromJson(*this);
  } else {
    static_assert(detail::kAlwaysFalse<T>, "no JSON decoding for this type");
  }
}

// Decodes a whole value as T; failures are `DecodingError`s.
template <class T>
T decode(const Value& value) {
  return Decoder(value).as<T>();
}

}  // namespace tessary::json
