// Everything of a deleted recording outside its index rows: its memory
// nodes, files, audio, side-store entries, job and raw capture sessions. Each
// step runs whatever the others did; what stays is reported and kept in the
// deletion journal for the next start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "App/DocumentOperations/DeletedArtifact.h"

namespace tessary::docops {

// What was left behind, in step order (workingAudio may appear twice).
std::vector<DeletedArtifact> cleanUpDeletedDocument(const std::string& docID, const std::vector<std::string>& nodeIDs);

// The vault's "notes" folder, then the support folder's, each once.
std::vector<std::filesystem::path> notesFolders();
// Every item below the folders whose name begins with the id and "."; links
// to folders are not followed, unreadable folders contribute nothing.
std::vector<std::filesystem::path> filesNamed(const std::string& docID, const std::vector<std::filesystem::path>& folders);
// Moves each of them to the Trash; false when any move failed.
bool trashFiles(const std::string& docID, const std::vector<std::filesystem::path>& folders);
// Deletes the raw capture sessions that belong to the recording; true when none is left.
bool removeRawSessions(const std::string& docID);

}  // namespace tessary::docops
