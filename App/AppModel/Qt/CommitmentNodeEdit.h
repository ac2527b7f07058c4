// The one step every commitment change runs inside the index's write: apply
// the operation's edit to the commitment, keep the label in step with a
// non-empty text, and stamp the time. Another kind of node under the id is
// `CommitmentWriteError::missingNode` and nothing is stored.
#pragma once

#include <functional>

#include "Core/Base/Date.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

using CommitmentEdit = std::function<void(Commitment& commitment, const Node& asRead)>;

IndexDatabase::NodeEditor commitmentNodeEdit(CommitmentEdit edit, std::function<Date()> now);

}  // namespace tessary::app
