// One speaker turn of a document as the turn index stores it: the turn's own
// words, the context text that is full-text indexed and embedded, and the
// embedding of that context text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary {

struct TurnRow {
  std::string id;
  std::string documentID;
  std::int64_t idx = 0;
  std::optional<std::string> speaker{};
  std::optional<double> tsStart{};
  std::optional<double> tsEnd{};
  std::string text;
  std::string contextText;
  std::optional<std::vector<float>> embedding{};
  std::optional<std::string> embVersion{};  // absent rows count as "legacy"
  Date docCreatedAt{};                      // the owning document's, not stored with the turn

  bool operator==(const TurnRow&) const = default;
};

}  // namespace tessary
