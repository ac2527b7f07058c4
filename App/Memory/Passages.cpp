#include "App/Memory/Passages.h"

#include <map>
#include <set>

#include "Core/Json/RawValue.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {

std::vector<ChunkRow> legacyChunks(IndexDatabase& index, const std::vector<TurnRow>& turns) {
  std::map<std::string, std::string> kinds;
  for (const auto& turn : turns) {
    if (kinds.contains(turn.documentID)) continue;
    const auto document = index.document(DocumentID(turn.documentID));
    kinds[turn.documentID] = document ? std::string(rawValue(document->kind)) : std::string();
  }
  std::vector<ChunkRow> rows;
  rows.reserve(turns.size());
  for (const auto& turn : turns) rows.push_back(ChunkRow::fromLegacy(turn, kinds[turn.documentID]));
  return rows;
}

std::vector<ChunkRow> allPassages(IndexDatabase& index) {
  auto rows = index.allChunks();
  std::set<std::string> chunked;
  for (const auto& row : rows) chunked.insert(row.documentID);
  std::vector<TurnRow> unchunked;
  for (auto& turn : index.allTurns())
    if (!chunked.contains(turn.documentID)) unchunked.push_back(std::move(turn));
  if (!unchunked.empty())
    for (auto& row : legacyChunks(index, unchunked)) rows.push_back(std::move(row));
  return rows;
}

}  // namespace tessary::memory
