// Adding, rewording, changing and removing the action items of a meeting or
// transcript row. An item of a stored recording is a commitment node anchored
// in its transcript; an item of a row without a recording lives in memory.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "App/DocumentOperations/ModelPort.h"
#include "Core/Base/Date.h"

namespace tessary::docops {

class CommitmentWriteError : public std::exception {
 public:
  enum class Case { storage, emptyText, noAnchor, missingNode };
  static CommitmentWriteError storage(std::string description) { return {Case::storage, std::move(description)}; }
  static CommitmentWriteError emptyText() { return {Case::emptyText, "the text is empty"}; }
  static CommitmentWriteError noAnchor() { return {Case::noAnchor, "the recording has no transcript"}; }
  static CommitmentWriteError missingNode() { return {Case::missingNode, "the commitment is gone"}; }
  Case kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  CommitmentWriteError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

using ActionCanvas = DocumentModel::ActionCanvas;

// Runs `body` under an `edit` claim of the recording (none for a row without
// one); refused, the action problem names the blocker and the answer is false.
bool withActionEditClaim(DocumentModel& model, const std::optional<std::string>& docID,
                         const std::function<bool()>& body);

bool addAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const std::string& text,
               const std::string& owner);
bool editAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const Vault::ActionItem& action,
                const std::string& text);
bool updateActionDetails(DocumentModel& model, ActionCanvas canvas, const Vault::ActionItem& action,
                         const std::optional<std::string>& owedBy, const std::optional<std::string>& owedTo,
                         const std::optional<Date>& due);
bool removeAction(DocumentModel& model, ActionCanvas canvas, const std::string& rowID, const Vault::ActionItem& action);

}  // namespace tessary::docops
