#include "App/DocumentOperations/ActionItems.h"

#include <algorithm>
#include <chrono>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/ErrorText.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::docops {

namespace {

// Reports a failed edit and answers false; an empty text is silent.
bool reportFailure(DocumentModel& model, const std::string& verb, const std::exception_ptr& error,
                   const std::optional<std::string>& draft, const std::optional<std::string>& owner) {
  std::string message = "Couldn’t " + verb + ". Nothing was changed — please try again.";
  try {
    std::rethrow_exception(error);
  } catch (const CommitmentWriteError& e) {
    if (e.kind() == CommitmentWriteError::Case::emptyText) return false;
    if (e.kind() == CommitmentWriteError::Case::noAnchor) {
      message = "There’s no transcript here yet to attach an action item to. Once this recording has text, you can "
                "add action items to it.";
    } else if (e.kind() == CommitmentWriteError::Case::missingNode) {
      message = "That action item is no longer here — it was removed somewhere else.";
    }
  } catch (...) {
  }
  log::line("commitment", "failed to " + verb + ": " + errorText(error));
  model.reportActionProblem(message, draft, owner);
  return false;
}

// Changes the commitment node; a node that is gone is `missingNode`.
void mutateCommitmentNode(const std::string& nodeID, const std::function<void(Node&)>& change) {
  std::optional<Node> changed;
  try {
    changed = AppStores::index()->mutateCommitment(NodeID(nodeID), [&](Node& node) {
      change(node);
      node.confidence = Confidence::certain;
    });
  } catch (const CommitmentWriteError&) {
    throw;
  } catch (...) {
    throw CommitmentWriteError::storage(errorText(std::current_exception()));
  }
  if (!changed) throw CommitmentWriteError::missingNode();
}

Date now() { return Date::fromSystemClock(std::chrono::system_clock::now()); }

}  // namespace

bool withActionEditClaim(DocumentModel& model, const std::optional<std::string>& docID,
                         const std::function<bool()>& body) {
  if (!docID || docID->empty()) return body();
  auto& guard = DocumentOperations::shared();
  auto grant = guard.begin(DocumentOperations::Kind::edit, *docID);
  if (!grant.granted()) {
    auto blocker = guard.conflict(DocumentOperations::Kind::edit, *docID);
    model.setActionProblem((blocker ? blocker->label : std::string("Editing")) +
                           " is still running on this recording. Try again when it finishes.");
    return false;
  }
  return guard.runClaimed(*grant.claim, body);
}

bool addAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const std::string& text,
               const std::string& owner) {
  auto row = model.actionRow(canvas, rowID);
  if (!row) return false;
  const std::string trimmedText = text::trimmingWhitespaceAndNewlines(text);
  const std::string trimmedOwner = text::trimmingWhitespace(owner);
  return withActionEditClaim(model, row->docID, [&] {
    if (trimmedText.empty()) return false;
    auto current = model.actionRow(canvas, rowID);
    if (!current) return false;
    if (!current->docID || current->docID->empty()) {
      Vault::ActionItem item;
      item.text = trimmedText;
      item.owner = trimmedOwner;
      auto items = current->actions;
      items.push_back(item);
      model.setActionRowItems(canvas, rowID, items);
      return true;
    }
    try {
      std::vector<Segment> segments;
      try {
        segments = AppStores::index()->segments(DocumentID(*current->docID));
      } catch (...) {
        throw CommitmentWriteError::storage(errorText(std::current_exception()));
      }
      if (segments.empty()) throw CommitmentWriteError::noAnchor();
      Commitment payload;
      payload.text = trimmedText;
      payload.owedBy = trimmedOwner.empty() ? model.userName() : trimmedOwner;
      const Date created = now();
      const Node node{NodeID("node_" + newUUIDText()), trimmedText, NodePayload(payload), Confidence::certain,
                      NodeStatus::confirmed, created, created};
      try {
        AppStores::index()->createCommitment(node, segments.front().id);
      } catch (...) {
        throw CommitmentWriteError::storage(errorText(std::current_exception()));
      }
    } catch (...) {
      return reportFailure(model, "add that action item", std::current_exception(), trimmedText, trimmedOwner);
    }
    model.reloadAfterActionChange(canvas);
    return true;
  });
}

bool editAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const Vault::ActionItem& action,
                const std::string& text) {
  auto row = model.actionRow(canvas, rowID);
  if (!row) return false;
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  return withActionEditClaim(model, row->docID, [&] {
    if (trimmed.empty()) return false;
    auto current = model.actionRow(canvas, rowID);
    if (!current) return false;
    auto matches = [&](const Vault::ActionItem& item) { return item.id == action.id; };
    if (std::none_of(current->actions.begin(), current->actions.end(), matches)) return false;
    if (action.nodeID) {
      try {
        mutateCommitmentNode(*action.nodeID, [&](Node& node) {
          node.label = trimmed;
          if (auto* commitment = node.payload.as<Commitment>()) commitment->text = trimmed;
        });
      } catch (...) {
        return reportFailure(model, "save that wording", std::current_exception(), trimmed, action.owner);
      }
    }
    auto after = model.actionRow(canvas, rowID);
    if (!after) return true;
    auto items = after->actions;
    auto found = std::find_if(items.begin(), items.end(), matches);
    if (found == items.end() && action.nodeID) {
      found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.nodeID == action.nodeID; });
    }
    if (found == items.end()) {
      model.reloadAfterActionChange(canvas);
      return true;
    }
    found->text = trimmed;
    model.setActionRowItems(canvas, rowID, items);
    if (action.nodeID) model.reviewSourceChanged();
    return true;
  });
}

bool updateActionDetails(DocumentModel& model, ActionCanvas canvas, const Vault::ActionItem& action,
                         const std::optional<std::string>& owedBy, const std::optional<std::string>& owedTo,
                         const std::optional<Date>& due) {
  if (!action.nodeID) return false;
  try {
    mutateCommitmentNode(*action.nodeID, [&](Node& node) {
      auto* commitment = node.payload.as<Commitment>();
      if (!commitment) return;
      if (owedBy) commitment->owedBy = text::trimmingWhitespace(*owedBy);
      if (owedTo) commitment->owedTo = text::trimmingWhitespace(*owedTo);
      commitment->due = due;
    });
  } catch (...) {
    return reportFailure(model, "save that change", std::current_exception(), std::nullopt, std::nullopt);
  }
  model.reloadAfterActionChange(canvas);
  return true;
}

bool removeAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const Vault::ActionItem& action) {
  auto row = model.actionRow(canvas, rowID);
  if (!row) return false;
  return withActionEditClaim(model, row->docID, [&] {
    auto current = model.actionRow(canvas, rowID);
    if (!current) return false;
    if (!action.nodeID) {
      auto items = current->actions;
      std::erase_if(items, [&](const auto& item) { return item.id == action.id; });
      model.setActionRowItems(canvas, rowID, items);
      return true;
    }
    try {
      auto index = AppStores::index();
      try {
        index->deleteNode(NodeID(*action.nodeID));
      } catch (...) {
        throw CommitmentWriteError::storage(errorText(std::current_exception()));
      }
      // Verified: a node still there (or that cannot be read back) was not removed.
      bool stillThere = true;
      try {
        auto nodes = index->allNodesStrict();
        stillThere = std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.id.rawValue() == *action.nodeID; });
      } catch (...) {
      }
      if (stillThere) throw CommitmentWriteError::storage("the commitment is still stored");
    } catch (...) {
      return reportFailure(model, "remove that action item", std::current_exception(), std::nullopt, std::nullopt);
    }
    if (auto prune = appHandles().pruneAcceptanceRecord) prune(*action.nodeID);
    model.reloadAfterActionChange(canvas);
    return true;
  });
}

}  // namespace tessary::docops
