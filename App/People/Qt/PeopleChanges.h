// People merges and removals, journalled so that an interrupted change is
// finished (or withdrawn) by the resume pass at the next start. One change
// runs at a time; a second is refused rather than queued.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/People/Model/PeopleJournal.h"
#include "App/People/Model/SideStoreCarryOver.h"
#include "Storage/IndexDatabase/GraphErrors.h"

namespace tessary {
class IndexDatabase;
class VoiceprintStore;
}  // namespace tessary

namespace tessary::app {

using indexdb::PersonError;

struct PeopleChangesHost {
  std::filesystem::path supportDirectory;
  std::shared_ptr<IndexDatabase> index;
  std::function<VoiceprintStore&()> voices;
  std::function<PeopleStores&()> people;  // the model's people side stores
  std::function<QCoro::Task<>()> loadPeople;
  std::function<QCoro::Task<>()> loadCommitments;
  std::function<void(std::optional<std::string>)> setPendingWorkProblem;
  // A fresh brief request token for the person.
  std::function<void(const std::string& nodeID)> renewSummaryRequest;
  files::FaultHook journalHook;
};

// The sentence for a graph person error; `subject` names the person.
std::string personErrorMessage(const PersonError& error, const std::string& subject);

class PeopleChanges {
 public:
  explicit PeopleChanges(PeopleChangesHost host);

  bool inFlight() const { return inFlight_; }
  QCoro::Task<bool> resumePendingPersonOps();
  QCoro::Task<PeopleWrite> removePerson(std::string nodeID);
  QCoro::Task<PeopleWrite> mergePeople(std::string fromNodeID, std::string intoNodeID);

  // The names the person answers to (label first); throws PersonError::missing for no node.
  QCoro::Task<std::vector<std::string>> graphSurfaces(std::string nodeID);
  QCoro::Task<SurfaceOwners> surfaceOwnersSnapshot();

 private:
  bool storesUnreadable() const;
  QCoro::Task<bool> survivorCarriesAbsorbedNames(PendingPersonOp op);
  PeopleWrite carryOver(const PendingPersonOp& op, const SurfaceOwners& owners);
  QCoro::Task<> reloadLists();
  // Marks the change committed, renews the people's brief tokens, carries
  // the side stores over and reloads; partial with the sentence when the
  // carry-over was not saved.
  QCoro::Task<PeopleWrite> finishCommitted(PendingPersonOp op, std::vector<std::string> renewed,
                                           std::string partialSentence);

  PeopleChangesHost host_;
  bool inFlight_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::app
