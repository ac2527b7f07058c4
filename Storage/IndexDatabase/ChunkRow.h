// One passage of consecutive transcript segments of a document, as the chunk
// index stores it: the text shown, the text given to the full-text index, the
// text that was embedded and its embedding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Storage/IndexDatabase/TurnRow.h"

namespace tessary {

struct ChunkRow {
  std::string id;
  std::int64_t schemaVersion = 0;  // the chunk indexer writes 1; rows made from turns carry 0
  std::string documentID;
  std::string docKind;     // DocumentKind raw value, or empty when unknown
  std::string sourceHash;  // hex SHA-256 of the source the row was built from, or empty
  std::int64_t idx = 0;
  std::string text;
  std::string indexText;
  std::string contextText;
  std::vector<std::string> segmentIDs{};
  std::optional<double> tsStart{};
  std::optional<double> tsEnd{};
  std::vector<std::string> speakers{};
  std::optional<std::vector<float>> embedding{};
  std::optional<std::string> embVersion{};
  std::int64_t embDim = 0;  // stored as given, never recomputed from the embedding
  Date docCreatedAt{};      // read from the document row, not stored with the chunk

  // A chunk of exactly one legacy turn, so turn hits and chunk hits can be
  // handled alike.
  static ChunkRow fromLegacy(const TurnRow& legacy, std::string docKind);

  std::optional<std::string> firstSegmentID() const;
  std::optional<std::string> lastSegmentID() const;
  std::optional<std::string> speaker() const;

  bool operator==(const ChunkRow&) const = default;
};

}  // namespace tessary
