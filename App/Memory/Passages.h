// Turn rows made into chunk rows, and the passage pool of vector search.
#pragma once

#include <vector>

#include "Storage/IndexDatabase/ChunkRow.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

// One chunk row per turn, in input order, with its document's kind label
// (empty when the document is gone); each document is read once.
std::vector<ChunkRow> legacyChunks(IndexDatabase& index, const std::vector<TurnRow>& turns);

// Every served chunk row, then the turns of documents that have no chunks.
std::vector<ChunkRow> allPassages(IndexDatabase& index);

}  // namespace tessary::memory
