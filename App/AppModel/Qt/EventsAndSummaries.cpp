// The model's event list, the readers of the stored relationship summaries
// with their request tokens, and the vocabulary it hands to transcription.
#include <algorithm>

#include "App/AppModel/Model/EventList.h"
#include "App/AppModel/Model/RelativeDayLabel.h"
#include "App/AppModel/Qt/AppModel.h"
#include "Core/Runtime/Clock.h"

namespace tessary::app {

void AppModel::rebuildEvents() {
  requireMainThread();
  const Date today = startOfLocalDay(Clock::current()->wallNow());
  const std::vector<Vault::Event> appCreated =
      env_.seams.appCreatedEvents ? env_.seams.appCreatedEvents(userEventStore_) : std::vector<Vault::Event>{};
  EventList list = buildEventList(appCreated, baseEvents_, titleOverrides_, eventNotes_, today, originalProviderTitle_);
  eventKeySeeds_ = std::move(list.keySeeds);
  if (assignIfChanged(events_, std::move(list.events))) Q_EMIT eventsChanged();
}

void AppModel::setBaseEvents(std::vector<Vault::Event> events) {
  requireMainThread();
  baseEvents_ = std::move(events);
  rebuildEvents();
}

void AppModel::editEvent(const std::string& id, const std::function<void(Vault::Event&)>& edit) {
  requireMainThread();
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const Vault::Event& e) { return e.id == id; });
  if (found == events_.end()) return;
  Vault::Event changed = *found;
  edit(changed);
  if (assignIfChanged(*found, std::move(changed))) Q_EMIT eventsChanged();
}

void AppModel::setCalendarStores(CalendarStores stores) {
  requireMainThread();
  userEventStore_ = std::move(stores.userEventStore);
  userEventsUnreadable_ = stores.userEventsUnreadable;
  eventNotes_ = std::move(stores.eventNotes);
  eventNotesUnreadable_ = stores.eventNotesUnreadable;
  titleOverrides_ = std::move(stores.titleOverrides);
  titleOverridesUnreadable_ = stores.titleOverridesUnreadable;
  Q_EMIT calendarSideStoresChanged();
}

VocabularySnapshot AppModel::vocabularySnapshot() const {
  if (vocabUnreadable_) return VocabularySnapshot::unavailable();
  std::vector<VocabularyRule> rules;
  rules.reserve(vocab_.size());
  for (const auto& entry : vocab_) rules.push_back(VocabularyRule{entry.say, entry.mean});
  return VocabularySnapshot(std::move(rules));
}

namespace {

const SummaryRecord* recordOf(const PersonStores& stores, const std::string& key) {
  const auto found = stores.summaries.find(key);
  return found == stores.summaries.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::string> AppModel::summaryText(const std::string& key) const {
  const SummaryRecord* record = recordOf(peopleStores_.stores, key);
  if (!record || record->origin == SummaryRecord::Origin::cleared || record->text.empty()) return std::nullopt;
  return record->text;
}

bool AppModel::summaryIsAuthored(const std::string& key) const {
  const SummaryRecord* record = recordOf(peopleStores_.stores, key);
  return record && record->origin == SummaryRecord::Origin::authored;
}

bool AppModel::summaryIsCleared(const std::string& key) const {
  const SummaryRecord* record = recordOf(peopleStores_.stores, key);
  return record && record->origin == SummaryRecord::Origin::cleared;
}

std::optional<std::string> AppModel::summaryFingerprint(const std::string& key) const {
  const SummaryRecord* record = recordOf(peopleStores_.stores, key);
  return record ? record->fingerprint : std::nullopt;
}

std::string AppModel::renewSummaryRequest(const std::string& key) {
  requireMainThread();
  return summaryRequests_[key] = newUUIDText();
}

std::string AppModel::beginPersonSummary(const std::string& key) {
  requireMainThread();
  const std::string request = renewSummaryRequest(key);
  summarizingPeople_.insert(key);
  peopleStores_.summaryProblem.erase(key);
  Q_EMIT personSummariesChanged();
  return request;
}

bool AppModel::isCurrentSummaryRequest(const std::string& key, const std::string& request) const {
  const auto found = summaryRequests_.find(key);
  return found != summaryRequests_.end() && found->second == request;
}

void AppModel::finishPersonSummary(const std::string& key, const std::string& request) {
  requireMainThread();
  summarizingPeople_.erase(key);
  if (isCurrentSummaryRequest(key, request)) summaryRequests_.erase(key);
  Q_EMIT personSummariesChanged();
}

void AppModel::setSummaryProblem(const std::string& key, std::optional<std::string> text) {
  requireMainThread();
  const auto found = peopleStores_.summaryProblem.find(key);
  if (!text) {
    if (found == peopleStores_.summaryProblem.end()) return;
    peopleStores_.summaryProblem.erase(found);
  } else if (found != peopleStores_.summaryProblem.end() && textEqual(found->second, *text)) {
    return;
  } else {
    peopleStores_.summaryProblem[key] = std::move(*text);
  }
  Q_EMIT personSummariesChanged();
}

void AppModel::setPersonSummaryRecords(SummaryRecords records) {
  requireMainThread();
  if (peopleStores_.stores.summaries == records) return;
  peopleStores_.stores.summaries = std::move(records);
  Q_EMIT personSummariesChanged();
}

void AppModel::setPersonSummaryFingerprints(std::map<std::string, std::string> fingerprints) {
  requireMainThread();
  personSummaryFingerprints_ = std::move(fingerprints);
}

void AppModel::savePersonSummaries() const {
  writeSidecar("relationship summaries", env_.supportDirectory / sidecar::kPersonSummaries,
               encodeSummaryRecords(peopleStores_.stores.summaries), peopleStores_.stores.summariesUnreadable);
}

std::filesystem::path AppModel::personSummaryMetaURL() const {
  return env_.supportDirectory / sidecar::kPersonSummaryMeta;
}

std::filesystem::path AppModel::personBioURL() const {
  // A folder that cannot be made shows up as the write's own failure.
  std::error_code ignored;
  std::filesystem::create_directories(env_.supportDirectory, ignored);
  return env_.supportDirectory / sidecar::kPersonBio;
}

}  // namespace tessary::app
