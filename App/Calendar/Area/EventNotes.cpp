#include "App/Calendar/Area/EventNotes.h"

#include <algorithm>
#include <set>

#include "App/AppModel/Model/EventTexts.h"
#include "App/AppModel/Model/SideStores.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Text/Text.h"

namespace tessary::calendar {

namespace {

void writeNotes(const CalendarSideStores& stores, const StringMap& notes) {
  app::writeSidecar(kCalendarNotesLabel, stores.supportDirectory / app::sidecar::kEventNotes,
                    app::encodeStringDictionary(notes), stores.eventNotesUnreadable, stores.faultHook);
}

void writeTitles(const CalendarSideStores& stores, const StringMap& titles) {
  app::writeSidecar(kRenamedTitlesLabel, stores.supportDirectory / app::sidecar::kTitleOverrides,
                    app::encodeStringDictionary(titles), stores.titleOverridesUnreadable, stores.faultHook);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

bool isAppCreated(const Vault::Event& event) { return event.flag && *event.flag == kAppCreatedFlag; }

}  // namespace

std::string durableEventKey(const Vault::Event& event, const CalendarSideStores& stores) {
  if (isUserEvent(stores.userEventStore, event.id)) return canonicalUUID(event.id).value_or(event.id);
  if (const auto seed = stores.eventKeySeeds.find(event.id); seed != stores.eventKeySeeds.end()) return seed->second;
  return app::eventStorageKey(event);
}

std::string eventNotesKey(const Vault::Event& event) {
  return calendar::eventNotesKey(event.flag, event.id, event.providerKey, app::durableEventKeyString(event));
}

void storeEventNotes(CalendarSideStores& stores, const std::string& id, const std::vector<std::string>& lines) {
  const std::string text = joined(lines);
  if (isUserEvent(stores.userEventStore, id)) {
    auto updated = withNotes(stores.userEventStore, id, text);
    if (!updated) return;
    writeEventRecords(stores.supportDirectory, *updated, stores.userEventsUnreadable, stores.faultHook);
    stores.userEventStore = std::move(*updated);
    return;
  }
  const auto seed = stores.eventKeySeeds.find(id);
  if (seed == stores.eventKeySeeds.end()) return;
  StringMap notes = stores.eventNotes;
  if (text.empty()) notes.erase(seed->second);
  else notes[seed->second] = text;
  writeNotes(stores, notes);
  stores.eventNotes = std::move(notes);
}

void storeEventTitle(CalendarSideStores& stores, const std::string& id, const std::string& title) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
  if (trimmed.empty()) return;
  if (auto renamed = renamedRecords(stores.userEventStore, id, trimmed)) {
    writeEventRecords(stores.supportDirectory, *renamed, stores.userEventsUnreadable, stores.faultHook);
    stores.userEventStore = std::move(*renamed);
    return;
  }
  const auto seed = stores.eventKeySeeds.find(id);
  if (seed == stores.eventKeySeeds.end()) return;
  StringMap titles = stores.titleOverrides;
  titles[seed->second] = trimmed;
  writeTitles(stores, titles);
  stores.titleOverrides = std::move(titles);
}

bool setDraft(StringMap& drafts, const std::string& notesKey, const std::string& text) {
  if (text.empty()) return drafts.erase(notesKey) > 0;
  const auto it = drafts.find(notesKey);
  if (it != drafts.end() && it->second == text) return false;
  drafts[notesKey] = text;
  return true;
}

LegacyKeyMigration migrateLegacyEventKeys(CalendarSideStores& stores, const std::vector<Vault::Event>& events,
                                          const StringMap& originalProviderTitle) {
  LegacyKeyMigration result;
  if (stores.eventNotesUnreadable || stores.titleOverridesUnreadable) return result;
  const auto isProviderEvent = [&](const Vault::Event& event) {
    return event.providerKey && !isUserEvent(stores.userEventStore, event.id);
  };
  std::map<std::string, int> counts;
  for (const auto& event : events)
    if (isProviderEvent(event)) ++counts[app::legacyEventKey(event, originalProviderTitle)];
  std::set<std::string> unresolved;
  for (const auto& event : events) {
    if (!isProviderEvent(event)) continue;
    const std::string current = event.providerKey->storageKey();
    const std::string legacy = app::legacyEventKey(event, originalProviderTitle);
    if (current == legacy) continue;
    const auto note = stores.eventNotes.find(legacy);
    const auto title = stores.titleOverrides.find(legacy);
    const bool hasNote = note != stores.eventNotes.end();
    const bool hasTitle = title != stores.titleOverrides.end();
    if (counts[legacy] > 1) {
      if (hasNote || hasTitle) unresolved.insert(legacy);
      continue;
    }
    if (!hasNote && !hasTitle) continue;
    if ((hasNote && stores.eventNotes.contains(current)) || (hasTitle && stores.titleOverrides.contains(current)))
      continue;
    if (hasNote) {
      std::string value = note->second;
      stores.eventNotes.erase(note);
      stores.eventNotes[current] = std::move(value);
      result.notesMoved = true;
    }
    if (hasTitle) {
      std::string value = title->second;
      stores.titleOverrides.erase(title);
      stores.titleOverrides[current] = std::move(value);
      result.titlesMoved = true;
    }
  }
  result.unresolved.assign(unresolved.begin(), unresolved.end());
  if (!unresolved.empty()) {
    const std::size_t n = unresolved.size();
    result.storeProblem = "Notes you wrote before this update match " + std::to_string(n) + " " +
                          (n == 1 ? "event that now looks like more than one meeting"
                                  : "events that now look like more than one meeting each") +
                          ". They've been kept, but Tessary can't tell which meeting they belong to.";
  }
  if (result.notesMoved) {
    try {
      writeNotes(stores, stores.eventNotes);
    } catch (const SidecarError& error) {
      result.logLines.push_back("[calendar] prep-note migration not written: " + error.errorDescription());
    }
  }
  if (result.titlesMoved) {
    try {
      writeTitles(stores, stores.titleOverrides);
    } catch (const SidecarError& error) {
      result.logLines.push_back("[calendar] alias migration not written: " + error.errorDescription());
    }
  }
  return result;
}

}  // namespace tessary::calendar
