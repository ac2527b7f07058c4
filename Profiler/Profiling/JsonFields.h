// Reading the profiler's JSON records: required members refuse a missing
// or null key, optional ones read null as absent.
#pragma once

#include <optional>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Json/Json.h"

namespace tessary::profiler::jsonfields {

inline const json::Value& required(const json::Value& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || object.at(key).is_null())
    throw TessaryError::invalidInput(std::string("missing \"") + key + "\"");
  return object.at(key);
}

template <class T>
std::optional<T> optional(const json::Value& object, const char* key) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  return object.at(key).get<T>();
}

}  // namespace tessary::profiler::jsonfields
