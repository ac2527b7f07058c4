#include "App/People/Qt/PeopleChanges.h"

#include <algorithm>
#include <set>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/DiarizationComposition/VoiceprintStore.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Log/Log.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

namespace {

// Clears the in-flight flag on every way out, unless the area is gone.
struct InFlight {
  std::weak_ptr<int> alive;
  bool* flag;
  ~InFlight() {
    if (!alive.expired()) *flag = false;
  }
};

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

}  // namespace

std::string personErrorMessage(const PersonError& error, const std::string& subject) {
  switch (error.kind()) {
    case PersonError::Case::ambiguous:
      return "\u201C" + error.name() + "\u201D could be " + joined(error.matches(), " or ") +
             ", so nothing was changed. Rename one of them first.";
    case PersonError::Case::notAPerson: return subject + " couldn’t be changed — that isn’t a person.";
    case PersonError::Case::missing: return subject + " is no longer here, so nothing was changed.";
    case PersonError::Case::nameTaken:
      return "\u201C" + error.name() + "\u201D is already " + error.by() +
             ", so nothing was changed. One name can’t mean two people.";
  }
  return subject + " couldn’t be changed.";
}

PeopleChanges::PeopleChanges(PeopleChangesHost host) : host_(std::move(host)) {}

bool PeopleChanges::storesUnreadable() const {
  const auto& s = host_.people().stores;
  return s.notesUnreadable || s.summariesUnreadable || s.biosUnreadable;
}

QCoro::Task<std::vector<std::string>> PeopleChanges::graphSurfaces(std::string nodeID) {
  const auto index = host_.index;
  auto task = onPool([index, nodeID] { return index->personSurfaces(NodeID(nodeID)); });
  const auto surfaces = co_await std::move(task);
  if (!surfaces) throw PersonError::missing(nodeID);
  co_return *surfaces;
}

QCoro::Task<SurfaceOwners> PeopleChanges::surfaceOwnersSnapshot() {
  const auto index = host_.index;
  try {
    auto task = onPool([index] { return index->personSurfaceOwners(); });
    co_return co_await std::move(task);
  } catch (const std::exception& error) {
    log::line(std::string("[voiceOwnership] graph unreadable, voiceprints left alone: ") + error.what());
  }
  co_return std::nullopt;
}

QCoro::Task<bool> PeopleChanges::survivorCarriesAbsorbedNames(PendingPersonOp op) {
  if (!op.into) co_return false;
  auto read = graphSurfaces(*op.into);
  const auto names = co_await std::move(read);
  std::set<std::string> normalized;
  for (const auto& name : names) normalized.insert(PersonIdentity::normalize(name));
  co_return std::any_of(op.fromNames.begin(), op.fromNames.end(),
                        [&](const std::string& n) { return normalized.contains(PersonIdentity::normalize(n)); });
}

PeopleWrite PeopleChanges::carryOver(const PendingPersonOp& op, const SurfaceOwners& owners) {
  return applyPersonOpToSideStores(host_.people(), op, owners, host_.supportDirectory, host_.voices());
}

QCoro::Task<> PeopleChanges::reloadLists() {
  std::weak_ptr<int> alive = life_;
  if (host_.loadPeople) {
    auto people = host_.loadPeople();
    co_await std::move(people);
  }
  if (alive.expired()) co_return;
  if (host_.loadCommitments) {
    auto commitments = host_.loadCommitments();
    co_await std::move(commitments);
  }
}

QCoro::Task<bool> PeopleChanges::resumePendingPersonOps() {
  std::weak_ptr<int> alive = life_;
  if (inFlight_) co_return false;
  inFlight_ = true;
  InFlight guard{alive, &inFlight_};
  const auto& dir = host_.supportDirectory;
  std::vector<PendingPersonOp> journal;
  try {
    journal = readPeopleJournal(dir, host_.journalHook);
  } catch (const std::exception&) {
    host_.setPendingWorkProblem(
        "An unfinished change to your people couldn’t be read, so it hasn’t been applied. Nothing was changed.");
    co_return false;
  }
  if (journal.empty()) {
    host_.setPendingWorkProblem(std::nullopt);
    co_return true;
  }
  if (storesUnreadable()) {
    host_.setPendingWorkProblem(
        "An unfinished change to your people is waiting, but what Tessary stored about them couldn’t be read. Nothing "
        "was changed.");
    co_return false;
  }
  auto snapshotTask = surfaceOwnersSnapshot();
  const SurfaceOwners owners = co_await std::move(snapshotTask);
  if (alive.expired()) co_return false;

  std::vector<PendingPersonOp> ordered;
  for (const auto& op : journal)
    if (op.phase == PendingPersonOp::Phase::committed) ordered.push_back(op);
  for (const auto& op : journal)
    if (op.phase != PendingPersonOp::Phase::committed) ordered.push_back(op);
  std::set<std::string> mergeSources;
  for (const auto& op : journal)
    if (op.kind == PendingPersonOp::Kind::merge) mergeSources.insert(op.from);
  std::set<std::string> settled;
  std::vector<std::string> failures;
  const auto carry = [&](const PendingPersonOp& op) {
    const auto outcome = carryOver(op, owners);
    if (outcome.kind == PeopleWrite::Kind::saved) settled.insert(op.key());
    else failures.push_back(outcome.sentence);
  };

  for (const auto& op : ordered) {
    if (op.phase == PendingPersonOp::Phase::committed) {
      carry(op);
      continue;
    }
    if (op.phase == PendingPersonOp::Phase::abandoned) {
      settled.insert(op.key());
      continue;
    }
    std::optional<bool> exists;
    try {
      const auto index = host_.index;
      auto ask = onPool([index, from = op.from] { return index->personExists(NodeID(from)); });
      exists = co_await std::move(ask);
    } catch (...) {
    }
    if (alive.expired()) co_return false;
    if (!exists) continue;
    if (*exists) {
      settled.insert(op.key());
      continue;
    }
    if (op.kind == PendingPersonOp::Kind::remove) {
      if (!mergeSources.contains(op.from)) carry(op);
      continue;
    }
    std::optional<bool> carries;
    try {
      auto ask = survivorCarriesAbsorbedNames(op);
      carries = co_await std::move(ask);
    } catch (...) {
    }
    if (alive.expired()) co_return false;
    if (!carries) continue;
    if (*carries) carry(op);
    else settled.insert(op.key());
  }

  std::vector<PendingPersonOp> remaining;
  try {
    remaining = readPeopleJournal(dir, host_.journalHook);
    std::erase_if(remaining, [&](const PendingPersonOp& op) { return settled.contains(op.key()); });
    writePeopleJournal(dir, remaining, host_.journalHook);
  } catch (const std::exception&) {
    host_.setPendingWorkProblem(
        "An unfinished change to your people couldn’t be recorded, so Tessary will try it again next time it opens.");
    co_return false;
  }
  if (!failures.empty())
    host_.setPendingWorkProblem("An earlier change to your people couldn’t be finished: " + failures.front() +
                                " Tessary will try again next time it opens.");
  else if (!remaining.empty())
    host_.setPendingWorkProblem(
        "An earlier change to your people is still waiting to be finished. Tessary will try again next time it opens.");
  else
    host_.setPendingWorkProblem(std::nullopt);
  co_return failures.empty() && remaining.empty();
}

QCoro::Task<PeopleWrite> PeopleChanges::removePerson(std::string nodeID) {
  std::weak_ptr<int> alive = life_;
  if (storesUnreadable())
    co_return PeopleWrite::refused("What Tessary stored about this person couldn’t be read, so nothing was removed.");
  if (inFlight_) co_return PeopleWrite::refused("Another change to your people is still finishing. Try again in a moment.");
  inFlight_ = true;
  InFlight guard{alive, &inFlight_};

  std::vector<std::string> names;
  std::optional<std::string> readFailure;
  try {
    auto read = graphSurfaces(nodeID);
    names = co_await std::move(read);
  } catch (const PersonError& error) {
    readFailure = personErrorMessage(error, "That person");
  } catch (...) {
    readFailure = "This person couldn’t be read, so nothing was removed.";
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (readFailure) co_return PeopleWrite::refused(*readFailure);

  PendingPersonOp op;
  op.kind = PendingPersonOp::Kind::remove;
  op.phase = PendingPersonOp::Phase::planned;
  op.from = nodeID;
  op.fromNames = names;
  try {
    recordPendingPersonOp(host_.supportDirectory, op, host_.journalHook);
  } catch (const SidecarError& error) {
    log::line("[people] pending people changes not saved: " + error.errorDescription());
    co_return PeopleWrite::refused(error.errorDescription());
  }
  bool deleted = true;
  try {
    const auto index = host_.index;
    auto task = onPool([index, nodeID] { index->deleteNode(NodeID(nodeID)); });
    co_await std::move(task);
  } catch (...) {
    deleted = false;
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  const std::string first = names.empty() ? "" : names.front();
  if (!deleted) {
    abandonPendingPersonOp(host_.supportDirectory, op, host_.journalHook);
    co_return PeopleWrite::refused((first.empty() ? "That person" : first) +
                                   " couldn’t be removed, so nothing was changed.");
  }
  auto finishing = finishCommitted(op, {nodeID},
                                   (first.empty() ? "They" : first) +
                                       " were removed, but what Tessary stored about them couldn’t all be cleared yet "
                                       "— it will finish next time you open Tessary.");
  co_return co_await std::move(finishing);
}

QCoro::Task<PeopleWrite> PeopleChanges::mergePeople(std::string from, std::string into) {
  std::weak_ptr<int> alive = life_;
  if (from == into) co_return PeopleWrite::refused("That is the same person.");
  if (storesUnreadable())
    co_return PeopleWrite::refused("What Tessary stored about these people couldn’t be read, so nothing was merged.");
  if (inFlight_) co_return PeopleWrite::refused("Another change to your people is still finishing. Try again in a moment.");
  inFlight_ = true;
  InFlight guard{alive, &inFlight_};

  std::vector<std::string> fromNames, intoNames;
  std::optional<std::string> readFailure;
  try {
    auto readFrom = graphSurfaces(from);
    fromNames = co_await std::move(readFrom);
    auto readInto = graphSurfaces(into);
    intoNames = co_await std::move(readInto);
  } catch (const PersonError& error) {
    readFailure = personErrorMessage(error, "One of these people");
  } catch (...) {
    readFailure = "One of these people couldn’t be read, so nothing was merged.";
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (readFailure) co_return PeopleWrite::refused(*readFailure);

  PendingPersonOp op;
  op.kind = PendingPersonOp::Kind::merge;
  op.phase = PendingPersonOp::Phase::planned;
  op.from = from;
  op.into = into;
  op.fromNames = fromNames;
  if (!intoNames.empty()) op.intoName = intoNames.front();
  try {
    recordPendingPersonOp(host_.supportDirectory, op, host_.journalHook);
  } catch (const SidecarError& error) {
    log::line("[people] pending people changes not saved: " + error.errorDescription());
    co_return PeopleWrite::refused(error.errorDescription());
  }
  std::optional<std::string> refusal;
  try {
    const auto index = host_.index;
    auto task = onPool([index, from, into] { index->mergePeople(NodeID(into), {NodeID(from)}); });
    co_await std::move(task);
  } catch (const PersonError& error) {
    log::line(std::string("[mergePeople] refused: ") + error.what());
    refusal = personErrorMessage(error, fromNames.empty() ? "That person" : fromNames.front());
  } catch (const std::exception& error) {
    log::line(std::string("[mergePeople] refused: ") + error.what());
    refusal = "These two couldn’t be merged, so both were left exactly as they were.";
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (refusal) {
    abandonPendingPersonOp(host_.supportDirectory, op, host_.journalHook);
    co_return PeopleWrite::refused(*refusal);
  }
  auto finishing = finishCommitted(op, {from, into},
                                   "They were merged, but what Tessary stored about them couldn’t all be moved yet — "
                                   "it will finish next time you open Tessary.");
  co_return co_await std::move(finishing);
}

QCoro::Task<PeopleWrite> PeopleChanges::finishCommitted(PendingPersonOp op, std::vector<std::string> renewed,
                                                        std::string partialSentence) {
  std::weak_ptr<int> alive = life_;
  op.phase = PendingPersonOp::Phase::committed;
  try {
    recordPendingPersonOp(host_.supportDirectory, op, host_.journalHook);
  } catch (...) {
    // Still planned in the journal: the resume pass finds the graph changed.
  }
  if (host_.renewSummaryRequest)
    for (const auto& id : renewed) host_.renewSummaryRequest(id);
  auto snapshotTask = surfaceOwnersSnapshot();
  const SurfaceOwners owners = co_await std::move(snapshotTask);
  if (alive.expired()) co_return PeopleWrite::refused("");
  const auto outcome = carryOver(op, owners);
  if (outcome.kind == PeopleWrite::Kind::saved) {
    try {
      clearPendingPersonOp(host_.supportDirectory, op.key(), host_.journalHook);
    } catch (...) {
      // A committed record left behind is settled by the next resume pass.
    }
  }
  auto reload = reloadLists();
  co_await std::move(reload);
  if (alive.expired()) co_return outcome;
  if (outcome.kind == PeopleWrite::Kind::saved) co_return PeopleWrite::saved();
  host_.setPendingWorkProblem(partialSentence);
  co_return PeopleWrite::partial(partialSentence);
}

}  // namespace tessary::app
