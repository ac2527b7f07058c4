#include "Gemma4/Config/AnyCodable.h"

#include <cstdint>
#include <string>

#include "Core/Json/Encoder.h"

namespace tessary::gemma4 {

AnyCodable AnyCodable::fromJson(const json::Decoder& d) {
  const json::Value& v = d.value();
  // Every JSON number reads as a double first, so integers come back as doubles.
  if (v.is_number()) return AnyCodable(v.get<double>());
  if (v.is_string()) return AnyCodable(v.get<std::string>());
  if (v.is_boolean()) return AnyCodable(v.get<bool>());
  return AnyCodable(std::string("unknown"));
}

json::Json AnyCodable::toJson() const {
  if (const auto* d = std::any_cast<double>(&value_)) return json::encodeNumber(*d);
  if (const auto* s = std::any_cast<std::string>(&value_)) return json::Json(*s);
  if (const auto* b = std::any_cast<bool>(&value_)) return json::Json(*b);
  if (const auto* i = std::any_cast<std::int64_t>(&value_)) return json::Json(*i);
  return json::Json("unknown");
}

}  // namespace tessary::gemma4
