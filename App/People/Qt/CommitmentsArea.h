// The commitments board's writes, duplicate merge and accepted action items,
// run as main-thread coroutines that await the index database on the pool.
// The app model hosts the area: it hands in what the area reads and calls
// (the host) and keeps the acceptance record. After every await the area
// checks that it still exists before touching anything.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/People/Model/AcceptanceRecord.h"
#include "App/People/Model/CommitmentRules.h"
#include "Storage/Graph/DayCalendar.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

struct CommitmentsHost {
  std::shared_ptr<IndexDatabase> index;
  std::function<std::string()> userName;
  std::function<Date()> now;
  calendar::UserCalendar calendar = calendar::UserCalendar::current();
  DayCalendar dayCalendar = DayCalendar::current();
  std::function<QCoro::Task<>()> loadCommitments;
  std::function<void()> reviewSourceChanged;
  std::function<void(std::string message, std::optional<std::string> draft, std::optional<std::string> owner)>
      reportActionProblem;
  // Marks the action items with this acceptance key (not) accepted.
  std::function<void(const std::string& key, bool accepted)> setActionAccepted;
  // Patches the rows and action items of a node after marking it (not) done.
  std::function<void(const std::string& nodeID, bool done)> applyDoneLocally;
  // Changes or removes (nullopt edit) a board row that has no node; false when there is no such row.
  std::function<bool(const std::string& rowID, const std::function<void(Vault::Commitment&)>& edit)> editRow;
  std::function<bool(const std::string& rowID)> removeRow;
};

// How an edit changes the due date.
struct DueEdit {
  enum class Kind { set, unchanged, clear } kind = Kind::unchanged;
  Date date;
};

class CommitmentsArea {
 public:
  CommitmentsArea(CommitmentsHost host, std::shared_ptr<AcceptanceRecord> record);

  AcceptanceRecord& acceptanceRecord() { return *record_; }
  const std::set<std::string>& acceptsInFlight() const { return acceptsInFlight_; }

  // Folds equal commitments into the smallest id; true when any was absorbed.
  QCoro::Task<bool> mergeDuplicateCommitments(std::vector<Node> nodes);
  QCoro::Task<bool> setCommitmentDone(std::string nodeID, bool done);
  QCoro::Task<bool> deleteCommitment(Vault::Commitment row);
  QCoro::Task<std::optional<std::string>> addCommitment(std::string text, Vault::Direction direction,
                                                        std::string person, std::string due,
                                                        std::optional<Date> dueDate);
  QCoro::Task<bool> updateCommitment(Vault::Commitment row, std::string text, std::string person, DueEdit due,
                                     Vault::Direction direction);
  QCoro::Task<bool> removeCommitmentNode(std::string nodeID);
  QCoro::Task<bool> acceptAction(Vault::ActionItem item, std::optional<std::string> docID,
                                 Vault::Direction direction, std::string person);
  QCoro::Task<bool> unacceptAction(Vault::ActionItem item, std::optional<std::string> docID);

  // Shared with the acceptance: a guarded change of a commitment node and a
  // delete that reads the node back. Both throw CommitmentWriteError.
  QCoro::Task<Node> mutateCommitmentNode(std::string nodeID, std::function<void(Commitment&, Node&)> change);
  QCoro::Task<> deleteNodeVerified(std::string nodeID);

  // Publishes the failure of a write; false.
  bool reportFailure(const std::exception& error, const std::string& verb,
                     std::optional<std::string> draft = std::nullopt, std::optional<std::string> owner = std::nullopt);

 private:
  QCoro::Task<> reloadAndTell(bool tellReview);

  CommitmentsHost host_;
  std::shared_ptr<AcceptanceRecord> record_;
  std::set<std::string> acceptsInFlight_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::app
