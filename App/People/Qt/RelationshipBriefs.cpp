#include "App/People/Qt/RelationshipBriefs.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "App/DocumentOperations/ErrorText.h"
#include "App/People/Model/BriefPrompt.h"
#include "App/People/Qt/PersonEdits.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

namespace {

using docops::errorText;

}  // namespace

void RelationshipBriefs::renewRequest(const std::string& nodeID) { requests_[nodeID] = newUUIDText(); }

bool RelationshipBriefs::isCurrent(const std::string& key, const std::string& request) const {
  const auto it = requests_.find(key);
  return it != requests_.end() && it->second == request;
}

void RelationshipBriefs::finish(const std::string& key, const std::string& request) {
  summarizing_.erase(key);
  if (isCurrent(key, request)) requests_.erase(key);
  if (host_.changed) host_.changed();
}

QCoro::Task<> RelationshipBriefs::generatePersonSummary(std::string key, bool force) {
  std::weak_ptr<int> alive = life_;
  auto& stores = host_.people().stores;
  const auto record = stores.summaries.find(key);
  const bool authored = record != stores.summaries.end() && record->second.origin == SummaryRecord::Origin::authored;
  const bool cleared = record != stores.summaries.end() && record->second.origin == SummaryRecord::Origin::cleared;
  const bool hasText = record != stores.summaries.end() && !cleared && !record->second.text.empty();
  if (stores.summariesUnreadable || authored || (!force && (hasText || cleared)) || summarizing_.contains(key))
    co_return;

  const std::string request = newUUIDText();
  requests_[key] = request;
  summarizing_.insert(key);
  host_.people().summaryProblem.erase(key);
  if (host_.changed) host_.changed();

  const auto index = host_.index;
  std::optional<indexdb::PeopleRead> read;
  try {
    auto task = onPool([index] { return index->peopleRead(); });
    read = co_await std::move(task);
  } catch (...) {
  }
  if (alive.expired()) co_return;
  if (!read) {
    host_.people().summaryProblem[key] = "The summary couldn’t be written because your notes couldn’t be read.";
    finish(key, request);
    co_return;
  }
  if (!isCurrent(key, request)) co_return finish(key, request);
  const auto material = gatherBriefMaterial(*read, key, host_.userAliases(), host_.now(), host_.calendar);
  if (!material) co_return finish(key, request);

  std::vector<SegmentID> ids;
  for (const auto& id : material->evidenceSegmentIDs) ids.emplace_back(id);
  std::vector<Segment> segments;
  if (!ids.empty()) {
    try {
      auto task = onPool([index, ids] { return index->segments(ids); });
      segments = co_await std::move(task);
    } catch (...) {
    }
    if (alive.expired()) co_return;
  }
  if (!isCurrent(key, request)) co_return finish(key, request);
  const auto quotes = briefQuotes(segments);
  const std::string fingerprint = briefFingerprint(*material);
  if (!hasBriefMaterial(*material, quotes)) co_return finish(key, request);
  lastPrompt_ = briefUserPrompt(*material, quotes);

  const auto engine = host_.engine();
  const inference::Prompt prompt{std::string(kBriefSystemPrompt), lastPrompt_};
  inference::GenOptions options;
  options.temperature = 0.3;
  options.maxTokens = 2048;
  options.denseOnly = true;
  options.enforcesMaxTokens = false;
  std::string text;
  std::exception_ptr failure;
  try {
    auto task = onPool([engine, prompt, options] {
      std::string collected;
      const auto pieces = engine->generate(prompt, options);
      while (auto piece = pieces->next()) collected += *piece;
      return collected;
    });
    text = co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  if (failure) {
    if (isCurrent(key, request))
      host_.people().summaryProblem[key] = "The summary couldn’t be written: " + errorText(failure);
    co_return finish(key, request);
  }
  text = text::trimmingWhitespaceAndNewlines(text);
  if (text.empty()) {
    if (isCurrent(key, request)) host_.people().summaryProblem[key] = "The summary came back empty.";
    co_return finish(key, request);
  }
  {
    const auto& now = host_.people().stores.summaries;
    const auto current = now.find(key);
    const bool nowKept = current != now.end() && (current->second.origin == SummaryRecord::Origin::authored ||
                                                  current->second.origin == SummaryRecord::Origin::cleared);
    const bool nowText = current != now.end() && current->second.origin != SummaryRecord::Origin::cleared &&
                         !current->second.text.empty();
    if (!isCurrent(key, request) || nowKept || (!force && nowText)) co_return finish(key, request);
  }
  bool exists = false;
  try {
    auto task = onPool([index, key] { return index->personExists(NodeID(key)); });
    exists = co_await std::move(task);
  } catch (...) {
  }
  if (alive.expired()) co_return;
  if (!exists || !isCurrent(key, request)) co_return finish(key, request);

  auto& people = host_.people();
  const auto previous = people.stores.summaries;
  people.stores.summaries[key] = SummaryRecord{text, SummaryRecord::Origin::generated, fingerprint};
  try {
    savePersonSummaries(host_.supportDirectory, people, host_.storeHook);
  } catch (const SidecarError& error) {
    log::line("[people] summary not saved: " + error.errorDescription());
    people.stores.summaries = previous;
    people.summaryProblem[key] = error.errorDescription();
    co_return finish(key, request);
  }
  auto reload = host_.loadPeople();
  co_await std::move(reload);
  if (alive.expired()) co_return;
  finish(key, request);
}

PeopleWrite RelationshipBriefs::setPersonSummary(const std::string& rowID, const std::string& text) {
  Vault::Person* row = nullptr;
  for (auto& person : host_.dossiers())
    if (person.id == rowID) row = &person;
  if (!row) return PeopleWrite::refused("That person is no longer here, so the summary wasn’t saved.");
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  if (!row->nodeID) return PeopleWrite::refused("That person isn’t saved in your library, so the summary wasn’t saved.");
  const std::string key = *row->nodeID;
  renewRequest(key);
  auto& people = host_.people();
  const auto previous = people.stores.summaries;
  people.stores.summaries[key] = trimmed.empty()
                                     ? SummaryRecord{"", SummaryRecord::Origin::cleared, std::nullopt}
                                     : SummaryRecord{trimmed, SummaryRecord::Origin::authored, std::nullopt};
  try {
    savePersonSummaries(host_.supportDirectory, people, host_.storeHook);
  } catch (const SidecarError& error) {
    people.stores.summaries = previous;
    log::line("[people] summary not saved: " + error.errorDescription());
    return PeopleWrite::refused(error.errorDescription());
  }
  people.summaryProblem.erase(key);
  row->summary = trimmed;
  if (host_.changed) host_.changed();
  return PeopleWrite::saved();
}

PeopleWrite RelationshipBriefs::setPersonNotes(const std::string& rowID, const std::string& text) {
  Vault::Person* row = nullptr;
  for (auto& person : host_.dossiers())
    if (person.id == rowID) row = &person;
  if (!row) return PeopleWrite::refused("That person is no longer here, so the note wasn’t saved.");
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  if (!row->nodeID) return PeopleWrite::refused("That person isn’t saved in your library, so the note wasn’t saved.");
  auto& people = host_.people();
  const auto previous = people.stores.notes;
  if (trimmed.empty()) people.stores.notes.erase(*row->nodeID);
  else people.stores.notes[*row->nodeID] = trimmed;
  try {
    savePersonNotes(host_.supportDirectory, people, host_.storeHook);
  } catch (const SidecarError& error) {
    log::line("[people] note not saved: " + error.errorDescription());
    people.stores.notes = previous;
    return PeopleWrite::refused(error.errorDescription());
  }
  row->notes = trimmed;
  if (host_.changed) host_.changed();
  return PeopleWrite::saved();
}

std::vector<Vault::Commitment> RelationshipBriefs::openCommitments(const Vault::Person& person) const {
  std::vector<const Vault::Person*> roster;
  for (const auto& row : host_.dossiers())
    if (row.origin == person.origin) roster.push_back(&row);
  const auto namesOf = [](const Vault::Person* row) { return surfaces(*row); };
  std::vector<Vault::Commitment> open;
  for (const auto& commitment : host_.commitments()) {
    if (commitment.origin != person.origin || commitment.done || commitment.person.empty()) continue;
    const auto who = PersonIdentity::resolve(commitment.person, roster, namesOf);
    if (who && (*who)->id == person.id) open.push_back(commitment);
  }
  return open;
}

}  // namespace tessary::app
