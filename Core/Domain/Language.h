// A language code as the speech and text engines use it ("en", "hi"), kept
// exactly as given: no case change, validation or mapping of regional forms.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary {

class Language {
 public:
  explicit Language(std::string rawValue) : rawValue_(std::move(rawValue)) {}

  static Language english() { return Language("en"); }
  static Language hindi() { return Language("hi"); }

  const std::string& rawValue() const noexcept { return rawValue_; }
  const std::string& description() const noexcept { return rawValue_; }

  friend bool operator==(const Language&, const Language&) = default;

  // The bare string.
  json::Json toJson() const { return json::Json(rawValue_); }
  // Only a string is accepted; null is a type mismatch like any other non-string.
  static Language fromJson(const json::Decoder& decoder) {
    if (decoder.value().is_null()) decoder.failTypeMismatch("String");
    return Language(decoder.string());
  }

 private:
  std::string rawValue_;
};

}  // namespace tessary

template <>
struct std::hash<tessary::Language> {
  std::size_t operator()(const tessary::Language& language) const noexcept {
    return std::hash<std::string>()(language.rawValue());
  }
};
