// The user-defaults store as the notch preferences use it: JSON values under
// dotted keys. The application binds it to its preferences file; a test
// process gets a fresh in-memory store.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Json/Json.h"

namespace tessary {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::optional<json::Json> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, json::Json value) = 0;
};

class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<json::Json> value(std::string_view key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void setValue(std::string_view key, json::Json value) override {
    values_.insert_or_assign(std::string(key), std::move(value));
    ++writes_;
  }
  int writeCount() const { return writes_; }

 private:
  std::map<std::string, json::Json, std::less<>> values_;
  int writes_ = 0;
};

}  // namespace tessary
