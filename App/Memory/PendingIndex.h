// The index coordinator's retry list: the ids of documents awaiting
// (re)indexing, kept as a sorted JSON array of strings in
// "pending_index.json" in the support folder.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace tessary::memory {

// The stored ids; none when the file is missing or cannot be read as a list
// of strings.
std::optional<std::set<std::string>> readPendingIndex();

// Replaces the list (atomically). Throws the file system's error.
void writePending(const std::set<std::string>& documentIDs);

// Adds or drops one id under one process-wide lock, writing only when the
// list changed; a write that fails is left for the next change. An
// unreadable list counts as empty.
void addPending(const std::string& documentID);
void dropPending(const std::string& documentID);

}  // namespace tessary::memory
