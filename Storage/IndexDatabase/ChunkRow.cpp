#include "Storage/IndexDatabase/ChunkRow.h"

#include <utility>

namespace tessary {

ChunkRow ChunkRow::fromLegacy(const TurnRow& legacy, std::string docKind) {
  ChunkRow row;
  row.id = legacy.id;
  row.schemaVersion = 0;
  row.documentID = legacy.documentID;
  row.docKind = std::move(docKind);
  row.idx = legacy.idx;
  row.text = legacy.text;
  row.indexText = legacy.contextText;
  row.contextText = legacy.contextText;
  row.tsStart = legacy.tsStart;
  row.tsEnd = legacy.tsEnd;
  if (legacy.speaker) row.speakers.push_back(*legacy.speaker);
  row.embedding = legacy.embedding;
  row.embVersion = legacy.embVersion;
  row.embDim = legacy.embedding ? static_cast<std::int64_t>(legacy.embedding->size()) : 0;
  row.docCreatedAt = legacy.docCreatedAt;
  return row;
}

std::optional<std::string> ChunkRow::firstSegmentID() const {
  if (segmentIDs.empty()) return std::nullopt;
  return segmentIDs.front();
}

std::optional<std::string> ChunkRow::lastSegmentID() const {
  if (segmentIDs.empty()) return std::nullopt;
  return segmentIDs.back();
}

std::optional<std::string> ChunkRow::speaker() const {
  if (speakers.empty()) return std::nullopt;
  return speakers.front();
}

}  // namespace tessary
