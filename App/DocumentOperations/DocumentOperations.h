// The operation guard: one long operation per recording, and speaker work,
// summarising, extraction, creation and translation each on at most one
// recording at a time. A refused claim carries the sentence to show. The
// claim a task works under is task-local, so work started inside a claimed
// operation (and on other threads it spawns) may claim the same recording again.
//
// One lock guards the tables; asking, testing, ending and revoking are each
// one locked step, as is a deletion's withdraw-and-claim.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Core/Runtime/TaskContext.h"

namespace tessary::docops {

class DocumentOperations {
 public:
  enum class Kind { reTranscribe, speakers, summarize, extract, create, translate, edit, deleting };

  // The kind's label ("Re-transcribing", "Identifying speakers", …).
  static std::string_view label(Kind kind);
  // The kind whose label this is; none for any other text.
  static std::optional<Kind> kindFromLabel(std::string_view label);

  struct Claim {
    std::string token;
    std::string docID;
    Kind kind = Kind::edit;
    std::string label;
    bool operator==(const Claim&) const = default;
  };

  struct Grant {
    std::optional<Claim> claim;  // granted
    std::string refusal;         // the sentence, when refused
    bool granted() const { return claim.has_value(); }
    bool operator==(const Grant&) const = default;
  };

  static DocumentOperations& shared();

  DocumentOperations() = default;
  DocumentOperations(const DocumentOperations&) = delete;
  DocumentOperations& operator=(const DocumentOperations&) = delete;

  // The claim the calling task works under.
  static std::optional<Claim> current();
  // Runs `body` with `claim` as the task's current claim; neither begins nor ends it.
  template <class F>
  static decltype(auto) withClaim(const Claim& claim, F&& body) {
    return currentClaim().withValue(claim, std::forward<F>(body));
  }

  Grant begin(Kind kind, const std::string& docID, const std::optional<std::string>& label = std::nullopt);
  std::optional<Claim> conflict(Kind kind, const std::string& docID) const;
  bool isCurrent(const Claim& claim) const;
  void end(const Claim& claim);
  void revoke(const std::string& docID);
  // A deletion's claim, in one step: withdraws the claim `withdraw` names
  // when it still holds the recording, then asks for kind `deleting` (which
  // a claim taken since is still refused by).
  Grant claimForDeletion(const std::string& docID, const std::optional<std::string>& withdraw);

  // Runs `body` with `claim` as the task's current claim, then ends the claim
  // unless the task already held it (a nested run leaves that to its owner).
  template <class F>
  decltype(auto) runClaimed(const Claim& claim, F&& body) {
    const auto outer = current();
    struct Ender {
      DocumentOperations& guard;
      const Claim& claim;
      bool nested;
      ~Ender() {
        if (!nested) guard.end(claim);
      }
    } ender{*this, claim, outer && outer->token == claim.token};
    return withClaim(claim, std::forward<F>(body));
  }

  // Runs `body` under a claim of kind `speakers` with `label`; a refusal
  // answers `busy` of the blocker's label ("Identifying speakers" when none)
  // and the body does not run. A nested claim is not ended here.
  template <class R>
  R withSpeakersOperation(const std::string& label, const std::string& docID,
                          const std::function<R(const std::string&)>& busy, const std::function<R()>& body) {
    Grant grant = begin(Kind::speakers, docID, label);
    if (!grant.granted()) {
      auto blocker = conflict(Kind::speakers, docID);
      return busy(blocker ? blocker->label : std::string(DocumentOperations::label(Kind::speakers)));
    }
    return runClaimed(*grant.claim, body);
  }

 private:
  static const TaskLocal<Claim>& currentClaim();
  std::optional<Claim> conflictLocked(Kind kind, const std::string& docID, const std::optional<Claim>& current) const;

  mutable std::mutex mutex_;
  std::map<std::string, Claim> active_;
  std::set<std::string> revoked_;
};

}  // namespace tessary::docops
