#include "App/DocumentOperations/RowHelpers.h"

#include "App/DocumentOperations/DocumentDeletion.h"
#include "App/DocumentOperations/TranscriptRows.h"
#include "Core/Text/Text.h"

namespace tessary::docops {

void deleteRows(DocumentModel& model, DocumentModel::RowList list, const std::vector<std::string>& rowIDs) {
  auto docIDs = model.takeRowsForDeletion(list, rowIDs);
  if (!docIDs.empty()) deleteDocuments(model, docIDs);
}

bool isAccepted(const Vault::ActionItem& item, const std::optional<std::string>& docID,
                const std::set<std::string>& acceptedKeys) {
  return acceptedKeys.contains(actionItemAcceptanceKey(item, docID));
}

bool isMe(const std::optional<std::string>& speaker, const std::set<std::string>& userAliases) {
  if (!speaker) return false;
  const std::string name = text::lowercased(text::trimmingWhitespace(*speaker));
  return !name.empty() && userAliases.contains(name);
}

std::string speakersLabel(int speakers) {
  if (speakers < 1) return "Speakers not identified";
  if (speakers == 1) return "1 speaker";
  return std::to_string(speakers) + " speakers";
}

}  // namespace tessary::docops
