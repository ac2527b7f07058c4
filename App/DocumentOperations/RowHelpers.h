// What the library screens ask of their rows: deleting selected rows (sample
// rows leave the list at once, real ones go through the deletion batch),
// whether an action item was accepted, whether a speaker is the user, and a
// transcript's speakers label.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/DocumentOperations/ModelPort.h"

namespace tessary::docops {

void deleteRows(DocumentModel& model, DocumentModel::RowList list, const std::vector<std::string>& rowIDs);
bool isAccepted(const Vault::ActionItem& item, const std::optional<std::string>& docID,
                const std::set<std::string>& acceptedKeys);
bool isMe(const std::optional<std::string>& speaker, const std::set<std::string>& userAliases);
std::string speakersLabel(int speakers);

}  // namespace tessary::docops
