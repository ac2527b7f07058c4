#include "App/People/Qt/CommitmentsArea.h"

#include <algorithm>
#include <map>

#include "App/AppModel/Qt/CommitmentNodeEdit.h"
#include "App/AppModel/Qt/PoolTask.h"
#include "App/DocumentOperations/ErrorText.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Log/Log.h"
#include "Modes/DueDate/DueDateParser.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/CommitmentIdentity.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

namespace {

using docops::errorText;

}  // namespace

CommitmentsArea::CommitmentsArea(CommitmentsHost host, std::shared_ptr<AcceptanceRecord> record)
    : host_(std::move(host)), record_(std::move(record)) {}

bool CommitmentsArea::reportFailure(const std::exception& error, const std::string& verb,
                                    std::optional<std::string> draft, std::optional<std::string> owner) {
  const auto report = commitmentFailureReport(error, verb);
  if (report.logLine) log::line(*report.logLine);
  if (report.message && host_.reportActionProblem)
    host_.reportActionProblem(*report.message, std::move(draft), std::move(owner));
  return false;
}

QCoro::Task<> CommitmentsArea::reloadAndTell(bool tellReview) {
  std::weak_ptr<int> alive = life_;
  if (host_.loadCommitments) {
    auto load = host_.loadCommitments();
    co_await std::move(load);
  }
  if (alive.expired()) co_return;
  if (tellReview && host_.reviewSourceChanged) host_.reviewSourceChanged();
}

QCoro::Task<Node> CommitmentsArea::mutateCommitmentNode(std::string nodeID,
                                                        std::function<void(Commitment&, Node&)> change) {
  const auto index = host_.index;
  const auto now = host_.now;
  auto work = [index, nodeID, change, now]() -> std::optional<Node> {
    std::function<void(Commitment&, Node&)> apply = change;
    Node* current = nullptr;
    auto inner = commitmentNodeEdit([&](Commitment& commitment, const Node&) { apply(commitment, *current); }, now);
    return index->mutateCommitment(NodeID(nodeID), [&](Node& node) {
      current = &node;
      inner(node);
    });
  };
  std::optional<Node> changed;
  try {
    auto task = onPool(std::move(work));
    changed = co_await std::move(task);
  } catch (const CommitmentWriteError&) {
    throw;
  } catch (...) {
    throw CommitmentWriteError::storage(errorText(std::current_exception()));
  }
  if (!changed) throw CommitmentWriteError::missingNode();
  co_return *changed;
}

QCoro::Task<> CommitmentsArea::deleteNodeVerified(std::string nodeID) {
  const auto index = host_.index;
  auto work = [index, nodeID] {
    ExtractionPlan plan;
    plan.nodeIDsToDelete = {NodeID(nodeID)};
    plan.provenanceRefIDsToDelete = {nodeID};
    index->applyExtraction(plan);
    return index->node(NodeID(nodeID)).has_value();
  };
  bool survived = false;
  try {
    auto task = onPool(std::move(work));
    survived = co_await std::move(task);
  } catch (...) {
    throw CommitmentWriteError::storage(errorText(std::current_exception()));
  }
  if (survived) throw CommitmentWriteError::storage("node " + nodeID + " survived its delete");
}

QCoro::Task<bool> CommitmentsArea::mergeDuplicateCommitments(std::vector<Node> nodes) {
  std::weak_ptr<int> alive = life_;
  std::map<std::string, std::vector<std::string>> groups;
  for (const auto& node : nodes)
    if (const auto* c = node.payload.as<Commitment>())
      groups[CommitmentIdentity::key(*c, host_.dayCalendar) + "\x01" + (c->done ? "true" : "false")].push_back(
          node.id.rawValue());
  bool merged = false;
  for (auto& [key, ids] : groups) {
    if (ids.size() < 2) continue;
    std::sort(ids.begin(), ids.end());
    const std::string survivor = ids.front();
    const std::vector<std::string> absorbed(ids.begin() + 1, ids.end());
    if (record_->unreadable()) {
      log::line("[commitments] duplicates left visible: the acceptance record is unreadable");
      continue;
    }
    if (std::any_of(absorbed.begin(), absorbed.end(), [&](const std::string& id) { return record_->names(id); })) {
      log::line("[commitments] duplicates left visible: an accepted action item names one of them");
      continue;
    }
    const auto index = host_.index;
    std::vector<NodeID> absorbing;
    for (const auto& id : absorbed) absorbing.emplace_back(id);
    auto work = [index, survivor, absorbing] { return index->mergeCommitments(NodeID(survivor), absorbing); };
    try {
      auto task = onPool(std::move(work));
      const auto result = co_await std::move(task);
      if (!result.absorbed.empty()) merged = true;
    } catch (const std::exception& error) {
      log::line(std::string("[commitments] could not merge duplicates: ") + error.what());
    }
    if (alive.expired()) co_return merged;
  }
  co_return merged;
}

QCoro::Task<bool> CommitmentsArea::setCommitmentDone(std::string nodeID, bool done) {
  std::weak_ptr<int> alive = life_;
  const Date when = host_.now();
  try {
    auto task = mutateCommitmentNode(nodeID, [done, when](Commitment& c, Node&) {
      c.done = done;
      c.resolvedAt = done ? std::optional<Date>(when) : std::nullopt;
    });
    co_await std::move(task);
  } catch (const std::exception& error) {
    if (alive.expired()) co_return false;
    reportFailure(error, done ? "mark that done" : "reopen that");
    if (host_.applyDoneLocally) host_.applyDoneLocally(nodeID, !done);
    co_return false;
  }
  if (alive.expired()) co_return false;
  if (host_.applyDoneLocally) host_.applyDoneLocally(nodeID, done);
  if (host_.reviewSourceChanged) host_.reviewSourceChanged();
  co_return true;
}

QCoro::Task<bool> CommitmentsArea::deleteCommitment(Vault::Commitment row) {
  std::weak_ptr<int> alive = life_;
  if (!row.nodeID) {
    if (host_.removeRow) host_.removeRow(row.id);
    if (host_.reviewSourceChanged) host_.reviewSourceChanged();
    co_return true;
  }
  try {
    auto task = deleteNodeVerified(*row.nodeID);
    co_await std::move(task);
  } catch (const std::exception& error) {
    if (alive.expired()) co_return false;
    co_return reportFailure(error, "delete that commitment");
  }
  if (alive.expired()) co_return false;
  const auto prune = record_->prune(*row.nodeID);
  for (const auto& key : prune.unmarked)
    if (host_.setActionAccepted) host_.setActionAccepted(key, false);
  if (prune.logLine) log::line(*prune.logLine);
  if (!prune.ok && host_.reportActionProblem)
    host_.reportActionProblem(
        "That commitment was deleted, but Tessary couldn’t update which action items you had accepted. One may still "
        "show as accepted until you try again.",
        std::nullopt, std::nullopt);
  auto reload = reloadAndTell(true);
  co_await std::move(reload);
  co_return true;
}

QCoro::Task<std::optional<std::string>> CommitmentsArea::addCommitment(std::string text, Vault::Direction direction,
                                                                       std::string person, std::string due,
                                                                       std::optional<Date> dueDate) {
  std::weak_ptr<int> alive = life_;
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) co_return std::nullopt;
  const Parties parties = partiesFor(direction, person, host_.userName());
  const Date now = host_.now();
  std::optional<Date> dueAt = dueDate;
  if (!dueAt) {
    const auto icu = host_.calendar.icuCalendar();
    if (icu) dueAt = DueDateParser::parse(due, now, *icu);
  }
  const Node node = newCommitmentNode(trimmed, parties, dueAt, now);
  const auto index = host_.index;
  std::string id;
  try {
    auto task = onPool([index, node] { return index->createCommitment(node); });
    id = (co_await std::move(task)).node.id.rawValue();
  } catch (const std::exception& error) {
    if (alive.expired()) co_return std::nullopt;
    reportFailure(error, "add that commitment", trimmed, text::trimmingWhitespace(person));
    co_return std::nullopt;
  }
  if (alive.expired()) co_return std::nullopt;
  auto reload = reloadAndTell(true);
  co_await std::move(reload);
  co_return id;
}

QCoro::Task<bool> CommitmentsArea::updateCommitment(Vault::Commitment row, std::string text, std::string person,
                                                    DueEdit due, Vault::Direction direction) {
  std::weak_ptr<int> alive = life_;
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) co_return false;
  const std::string owner = text::trimmingWhitespace(person);
  const Parties parties = partiesFor(direction, owner, host_.userName());
  if (!row.nodeID) {
    if (!host_.editRow) co_return false;
    const Date now = host_.now();
    const auto calendar = host_.calendar;
    co_return host_.editRow(row.id, [&](Vault::Commitment& r) {
      r.text = trimmed;
      r.person = owner;
      r.direction = direction;
      if (due.kind == DueEdit::Kind::set) r.dueDate = due.date;
      if (due.kind == DueEdit::Kind::clear) r.dueDate.reset();
      const auto status = commitmentStatusLabel(r.dueDate, r.done, r.resolvedAt, now, calendar);
      r.due = status.label;
      r.sev = status.tone;
    });
  }
  try {
    auto task = mutateCommitmentNode(*row.nodeID, [&](Commitment& c, Node& node) {
      c.text = trimmed;
      c.owedBy = parties.owedBy;
      c.owedTo = parties.owedTo;
      if (due.kind == DueEdit::Kind::set) c.due = due.date;
      if (due.kind == DueEdit::Kind::clear) c.due.reset();
      node.label = trimmed;
      node.confidence = Confidence(1.0);
    });
    co_await std::move(task);
  } catch (const std::exception& error) {
    if (alive.expired()) co_return false;
    co_return reportFailure(error, "save that change", trimmed, owner);
  }
  if (alive.expired()) co_return false;
  auto reload = reloadAndTell(true);
  co_await std::move(reload);
  co_return true;
}

QCoro::Task<bool> CommitmentsArea::removeCommitmentNode(std::string nodeID) {
  std::weak_ptr<int> alive = life_;
  try {
    auto task = deleteNodeVerified(nodeID);
    co_await std::move(task);
  } catch (const std::exception& error) {
    if (alive.expired()) co_return false;
    co_return reportFailure(error, "remove that commitment");
  }
  if (alive.expired()) co_return false;
  const auto prune = record_->prune(nodeID);
  for (const auto& key : prune.unmarked)
    if (host_.setActionAccepted) host_.setActionAccepted(key, false);
  if (prune.logLine) log::line(*prune.logLine);
  auto reload = reloadAndTell(true);
  co_await std::move(reload);
  if (alive.expired()) co_return false;
  if (!prune.ok) {
    if (host_.reportActionProblem)
      host_.reportActionProblem(
          "That commitment was removed, but Tessary couldn’t record it. The action item it came from may still show "
          "as accepted until you try again.",
          std::nullopt, std::nullopt);
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> CommitmentsArea::acceptAction(Vault::ActionItem item, std::optional<std::string> docID,
                                                Vault::Direction direction, std::string person) {
  std::weak_ptr<int> alive = life_;
  const std::string key = acceptanceKey(item, docID);
  if (acceptsInFlight_.contains(key)) co_return false;
  acceptsInFlight_.insert(key);
  struct Leave {
    std::weak_ptr<int> alive;
    std::set<std::string>* inFlight;
    std::string key;
    ~Leave() {
      if (!alive.expired()) inFlight->erase(key);
    }
  } leave{alive, &acceptsInFlight_, key};

  if (record_->unreadable()) {
    if (host_.reportActionProblem)
      host_.reportActionProblem(
          record_->problem().value_or("Your accepted action items couldn’t be read, so nothing was accepted."),
          std::nullopt, std::nullopt);
    co_return false;
  }
  const Parties parties = partiesFor(direction, person, host_.userName());
  std::optional<std::string> chosen = record_->nodeFor(key);
  if (!chosen) chosen = item.nodeID;
  std::string nodeID;
  bool created = false;
  try {
    if (chosen) {
      const auto itemDue = item.due;
      auto task = mutateCommitmentNode(*chosen, [parties, itemDue](Commitment& c, Node& node) {
        c.owedBy = parties.owedBy;
        c.owedTo = parties.owedTo;
        if (itemDue) c.due = itemDue;
        node.confidence = Confidence(1.0);
      });
      nodeID = (co_await std::move(task)).id.rawValue();
    } else {
      const std::string trimmed = text::trimmingWhitespaceAndNewlines(item.text);
      if (trimmed.empty()) throw CommitmentWriteError::emptyText();
      const Node node = newCommitmentNode(trimmed, parties, item.due, host_.now());
      const auto index = host_.index;
      auto task = onPool([index, node] { return index->createCommitment(node); });
      const auto creation = co_await std::move(task);
      nodeID = creation.node.id.rawValue();
      created = !creation.reusedExisting;
    }
  } catch (const std::exception& error) {
    if (alive.expired()) co_return false;
    co_return reportFailure(error, "accept that action item");
  }
  if (alive.expired()) co_return false;

  std::optional<std::string> writeFailure;
  try {
    record_->set(key, nodeID, created);
  } catch (const SidecarError& error) {
    writeFailure = error.errorDescription();
  }
  if (writeFailure) {
    std::string message =
        "Couldn’t record that you accepted this action item. It will show as not accepted when you reopen Tessary — "
        "please try again.";
    bool rolledBack = true;
    if (created) {
      std::optional<std::string> deleteFailure;
      try {
        auto task = deleteNodeVerified(nodeID);
        co_await std::move(task);
      } catch (const std::exception& error) {
        deleteFailure = error.what();
      }
      if (alive.expired()) co_return false;
      if (deleteFailure) {
        rolledBack = false;
        log::line("[commitment] accept rollback could not remove " + nodeID + ": " + *deleteFailure);
        message =
            "Couldn’t accept that action item, and the commitment it created is still on your board. Remove it there "
            "if you didn’t want it.";
      }
    }
    if (rolledBack) log::line("[commitment] could not record acceptance of " + nodeID + ": " + *writeFailure);
    auto reload = reloadAndTell(false);
    co_await std::move(reload);
    if (alive.expired()) co_return false;
    if (host_.reportActionProblem) host_.reportActionProblem(message, std::nullopt, std::nullopt);
    if (host_.reviewSourceChanged) host_.reviewSourceChanged();
    co_return false;
  }
  if (host_.setActionAccepted) host_.setActionAccepted(key, true);
  auto reload = reloadAndTell(true);
  co_await std::move(reload);
  co_return true;
}

QCoro::Task<bool> CommitmentsArea::unacceptAction(Vault::ActionItem item, std::optional<std::string> docID) {
  std::weak_ptr<int> alive = life_;
  const std::string key = acceptanceKey(item, docID);
  const auto recorded = record_->nodeFor(key);
  if (!recorded) co_return false;
  const std::string node = *recorded;
  const std::string notRecorded =
      "Couldn’t record that you took that action item off your board. It may still show as accepted — please try "
      "again.";
  // Only a commitment this acceptance created, and no other item names, goes
  // with it; one that existed before stays on the board.
  const bool deletes = !item.nodeID && record_->created(node) && record_->recordsOf(node) == 1;
  if (deletes) {
    std::exception_ptr failure;
    try {
      auto task = deleteNodeVerified(node);
      co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    if (alive.expired()) co_return false;
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& error) {
        reportFailure(error, "take that action item off your board");
      }
      auto reload = reloadAndTell(false);
      co_await std::move(reload);
      co_return false;
    }
  }
  bool written = true;
  try {
    record_->remove(key);
  } catch (const SidecarError&) {
    written = false;
  }
  if (written && host_.setActionAccepted) host_.setActionAccepted(key, false);
  auto reload = reloadAndTell(false);
  co_await std::move(reload);
  if (alive.expired()) co_return false;
  if (!written && host_.reportActionProblem) host_.reportActionProblem(notRecorded, std::nullopt, std::nullopt);
  if (deletes && host_.reviewSourceChanged) host_.reviewSourceChanged();
  co_return written;
}

}  // namespace tessary::app
