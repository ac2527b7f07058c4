// One untyped JSON scalar, as the vision configuration's free-form rotary
// parameters hold them.
#pragma once

#include <any>
#include <string>
#include <utility>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::gemma4 {

class AnyCodable {
 public:
  AnyCodable() : value_(std::string("unknown")) {}
  template <class T>
  explicit AnyCodable(T value) : value_(std::move(value)) {}
  explicit AnyCodable(const char* text) : value_(std::string(text)) {}

  const std::any& value() const { return value_; }

  // Tries a 64-bit float, a string, a boolean, then a 64-bit integer; any
  // other JSON value (null, array, object) becomes the string "unknown".
  static AnyCodable fromJson(const json::Decoder& decoder);
  // Writes a double, string, bool or 64-bit integer as itself; any other
  // held value as the string "unknown".
  json::Json toJson() const;

  // Equal when both hold the same writable value, or both hold "unknown".
  friend bool operator==(const AnyCodable& a, const AnyCodable& b) { return a.toJson() == b.toJson(); }

 private:
  std::any value_;
};

}  // namespace tessary::gemma4
