#include "App/DocumentOperations/DocumentOperations.h"

#include <array>

#include "Core/Domain/UUIDText.h"

namespace tessary::docops {

namespace {

constexpr std::array<std::pair<DocumentOperations::Kind, std::string_view>, 8> kLabels{{
    {DocumentOperations::Kind::reTranscribe, "Re-transcribing"},
    {DocumentOperations::Kind::speakers, "Identifying speakers"},
    {DocumentOperations::Kind::summarize, "Summarizing"},
    {DocumentOperations::Kind::extract, "Extracting actions"},
    {DocumentOperations::Kind::create, "Creating"},
    {DocumentOperations::Kind::translate, "Translating"},
    {DocumentOperations::Kind::edit, "Editing"},
    {DocumentOperations::Kind::deleting, "Deleting"},
}};

bool limitedToItsRecording(DocumentOperations::Kind kind) {
  using Kind = DocumentOperations::Kind;
  return kind == Kind::reTranscribe || kind == Kind::edit || kind == Kind::deleting;
}

}  // namespace

std::string_view DocumentOperations::label(Kind kind) {
  for (const auto& [k, text] : kLabels) {
    if (k == kind) return text;
  }
  return {};
}

std::optional<DocumentOperations::Kind> DocumentOperations::kindFromLabel(std::string_view label) {
  for (const auto& [kind, text] : kLabels) {
    if (text == label) return kind;
  }
  return std::nullopt;
}

DocumentOperations& DocumentOperations::shared() {
  static DocumentOperations guard;
  return guard;
}

const TaskLocal<DocumentOperations::Claim>& DocumentOperations::currentClaim() {
  static const TaskLocal<Claim> claim;
  return claim;
}

std::optional<DocumentOperations::Claim> DocumentOperations::current() { return currentClaim().get(); }

std::optional<DocumentOperations::Claim> DocumentOperations::conflictLocked(Kind kind, const std::string& docID,
                                                                            const std::optional<Claim>& current) const {
  if (auto held = active_.find(docID); held != active_.end()) {
    if (current && current->token == held->second.token) return std::nullopt;
    return held->second;
  }
  if (limitedToItsRecording(kind)) return std::nullopt;
  if (current && current->kind == kind) {
    auto own = active_.find(current->docID);
    if (own != active_.end() && own->second.token == current->token) return std::nullopt;
  }
  for (const auto& [id, claim] : active_) {
    if (claim.kind == kind) return claim;
  }
  return std::nullopt;
}

std::optional<DocumentOperations::Claim> DocumentOperations::conflict(Kind kind, const std::string& docID) const {
  std::lock_guard lock(mutex_);
  return conflictLocked(kind, docID, current());
}

DocumentOperations::Grant DocumentOperations::begin(Kind kind, const std::string& docID,
                                                    const std::optional<std::string>& label) {
  const auto task = current();
  std::lock_guard lock(mutex_);
  if (auto blocker = conflictLocked(kind, docID, task)) {
    const bool sameRecording = blocker->docID == docID;
    return {std::nullopt, blocker->label + (sameRecording ? " is still running on this recording. Try again when it finishes."
                                                          : " is running on another recording. Try again when it finishes.")};
  }
  if (task && task->docID == docID) {
    auto held = active_.find(docID);
    if (held != active_.end() && held->second.token == task->token) return {held->second, {}};
  }
  Claim claim{newUUIDText(), docID, kind, label ? *label : std::string(DocumentOperations::label(kind))};
  active_[docID] = claim;
  return {claim, {}};
}

bool DocumentOperations::isCurrent(const Claim& claim) const {
  std::lock_guard lock(mutex_);
  if (revoked_.contains(claim.token)) return false;
  auto held = active_.find(claim.docID);
  return held != active_.end() && held->second.token == claim.token;
}

void DocumentOperations::end(const Claim& claim) {
  std::lock_guard lock(mutex_);
  auto held = active_.find(claim.docID);
  if (held != active_.end() && held->second.token == claim.token) active_.erase(held);
}

void DocumentOperations::revoke(const std::string& docID) {
  std::lock_guard lock(mutex_);
  if (auto held = active_.find(docID); held != active_.end()) {
    revoked_.insert(held->second.token);
    active_.erase(held);
  }
}

DocumentOperations::Grant DocumentOperations::claimForDeletion(const std::string& docID,
                                                               const std::optional<std::string>& withdraw) {
  const auto task = current();
  std::lock_guard lock(mutex_);
  if (auto held = active_.find(docID); held != active_.end() && withdraw && held->second.token == *withdraw) {
    revoked_.insert(held->second.token);
    active_.erase(held);
  }
  if (auto blocker = conflictLocked(Kind::deleting, docID, task)) {
    return {std::nullopt, blocker->label + " is still running on this recording. Try again when it finishes."};
  }
  Claim claim{newUUIDText(), docID, Kind::deleting, std::string(label(Kind::deleting))};
  active_[docID] = claim;
  return {claim, {}};
}

}  // namespace tessary::docops
