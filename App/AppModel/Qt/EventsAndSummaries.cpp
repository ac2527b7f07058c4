// The model's event list, the readers of the stored relationship summaries
// with their request tokens, and the vocabulary it hands to transcription.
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
  const SummaryRecord* record = recordOf(personStores_, key);
  if (!record || record->origin == SummaryRecord::Origin::cleared || record->text.empty()) return std::nullopt;
  return record->text;
}

bool AppModel::summaryIsAuthored(const std::string& key) const {
  const SummaryRecord* record = recordOf(personStores_, key);
  return record && record->origin == SummaryRecord::Origin::authored;
}

bool AppModel::summaryIsCleared(const std::string& key) const {
  const SummaryRecord* record = recordOf(personStores_, key);
  return record && record->origin == SummaryRecord::Origin::cleared;
}

std::optional<std::string> AppModel::summaryFingerprint(const std::string& key) const {
  const SummaryRecord* record = recordOf(personStores_, key);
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
  summaryProblem_.erase(key);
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
  const auto found = summaryProblem_.find(key);
  if (!text) {
    if (found == summaryProblem_.end()) return;
    summaryProblem_.erase(found);
  } else if (found != summaryProblem_.end() && textEqual(found->second, *text)) {
    return;
  } else {
    summaryProblem_[key] = std::move(*text);
  }
  Q_EMIT personSummariesChanged();
}

void AppModel::setPersonSummaryRecords(SummaryRecords records) {
  requireMainThread();
  if (personStores_.summaries == records) return;
  personStores_.summaries = std::move(records);
  Q_EMIT personSummariesChanged();
}

void AppModel::setPersonSummaryFingerprints(std::map<std::string, std::string> fingerprints) {
  requireMainThread();
  personSummaryFingerprints_ = std::move(fingerprints);
}

void AppModel::savePersonSummaries() const {
  writeSidecar("relationship summaries", env_.supportDirectory / sidecar::kPersonSummaries,
               encodeSummaryRecords(personStores_.summaries), personStores_.summariesUnreadable);
}

}  // namespace tessary::app
