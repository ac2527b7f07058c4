// The values a text-generation request carries: what to say (`Prompt`), how to
// generate (`GenOptions`), the shape of a structured answer (`JSONSchema`), and
// which model (`ModelID`). Plain values, compared field by field.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace tessary::inference {

struct Prompt {
  std::optional<std::string> system;  // absent: the request has no system turn
  std::string user;

  bool operator==(const Prompt&) const = default;
};

struct GenOptions {
  double temperature = 0.3;
  std::int64_t maxTokens = 2048;
  bool denseOnly = false;          // no speculative decoding for this request
  bool enforcesMaxTokens = false;  // `maxTokens` is a hard cap on generated tokens
  std::optional<bool> thinking;    // absent: no preference

  static GenOptions defaults() { return {}; }
  bool operator==(const GenOptions&) const = default;
};

struct JSONSchema {
  std::string raw;  // copied verbatim into the prompt

  bool operator==(const JSONSchema&) const = default;
};

struct ModelID {
  std::string rawValue;

  static ModelID gemmaE4B() { return {"gemma-4-e4b-4bit"}; }
  static ModelID gemmaMTP() { return {"gemma-4-e4b-mtp"}; }

  const std::string& description() const { return rawValue; }
  bool operator==(const ModelID&) const = default;
  auto operator<=>(const ModelID&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ModelID& id) { return out << id.rawValue; }

}  // namespace tessary::inference

template <>
struct std::hash<tessary::inference::ModelID> {
  std::size_t operator()(const tessary::inference::ModelID& id) const noexcept {
    return std::hash<std::string>{}(id.rawValue);
  }
};
