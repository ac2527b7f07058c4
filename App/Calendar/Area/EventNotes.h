// Notes per event: provider events' notes in "event_notes.json" under their
// durable key, app-created events' notes in their own record; the unsaved
// drafts by the event's notes key; and the move of notes and renamed titles
// stored under the older key form after each read.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/AppCreatedEvents.h"
#include "Core/Files/FaultHook.h"

namespace tessary::calendar {

using StringMap = std::map<std::string, std::string>;

inline constexpr std::string_view kCalendarNotesLabel = "calendar notes";
inline constexpr std::string_view kRenamedTitlesLabel = "renamed titles";

// The calendar area's side stores as the app model holds them. Every
// operation changes them only after its file was written.
struct CalendarSideStores {
  std::filesystem::path supportDirectory;
  EventRecords userEventStore;
  bool userEventsUnreadable = false;
  StringMap eventNotes;
  bool eventNotesUnreadable = false;
  StringMap titleOverrides;
  bool titleOverridesUnreadable = false;
  StringMap eventKeySeeds;  // shown provider event id -> durable key
  files::FaultHook faultHook;
};

// The app-created event's UUID text, else the seeded key, else the provider
// key's storage key, else the durable key string.
std::string durableEventKey(const Vault::Event& event, const CalendarSideStores& stores);
// The event's notes key (drafts, reminder routes).
std::string eventNotesKey(const Vault::Event& event);

// Stores the lines (joined with "\n") for the event with this id: in its
// record, or under its seeded key (an empty text removes the key); nothing
// for an event that is neither. Throws SidecarError and changes nothing on
// failure.
void storeEventNotes(CalendarSideStores& stores, const std::string& id, const std::vector<std::string>& lines);

// A renamed title: in the app-created event's record, else as a renamed
// title under a provider event's seeded key. A blank title changes nothing.
// Throws SidecarError and changes nothing on failure.
void storeEventTitle(CalendarSideStores& stores, const std::string& id, const std::string& title);

// Drafts: keyed by notes key; an empty text removes. Returns whether the map changed.
bool setDraft(StringMap& drafts, const std::string& notesKey, const std::string& text);

struct LegacyKeyMigration {
  std::vector<std::string> unresolved;  // sorted
  std::optional<std::string> storeProblem;
  bool notesMoved = false;
  bool titlesMoved = false;
  std::vector<std::string> logLines;
};
// Moves notes and renamed titles found under an event's legacy key to its
// storage key, when exactly one shown provider event has that legacy key and
// nothing is stored under the storage key yet; writes what moved (failures
// only logged, the moved values stay in memory). Nothing while either store
// is unreadable.
LegacyKeyMigration migrateLegacyEventKeys(CalendarSideStores& stores, const std::vector<Vault::Event>& events,
                                          const StringMap& originalProviderTitle);

}  // namespace tessary::calendar
