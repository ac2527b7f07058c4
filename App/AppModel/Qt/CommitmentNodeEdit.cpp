#include "App/AppModel/Qt/CommitmentNodeEdit.h"

#include "App/DocumentOperations/ActionItems.h"

namespace tessary::app {

IndexDatabase::NodeEditor commitmentNodeEdit(CommitmentEdit edit, std::function<Date()> now) {
  return [edit = std::move(edit), now = std::move(now)](Node& node) {
    const auto* stored = node.payload.as<Commitment>();
    if (!stored) throw docops::CommitmentWriteError::missingNode();
    const Node asRead = node;
    Commitment commitment = *stored;
    edit(commitment, asRead);
    if (!commitment.text.empty()) node.label = commitment.text;
    node.payload = NodePayload(std::move(commitment));
    node.updatedAt = now();
  };
}

}  // namespace tessary::app
