// The library's small JSON side stores in the support folder: one reading
// rule (no file is empty, anything unreadable is `SidecarError::unreadable`),
// one atomic writer that refuses while the store's unreadable flag is up, and
// the people stores' load with the one-time summaries migration.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/AppModel/Model/PeopleRecords.h"
#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Records/CalendarRecords.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Base/Date.h"
#include "Core/Files/FaultHook.h"
#include "Core/Json/Json.h"

namespace tessary::app {

namespace sidecar {
inline constexpr std::string_view kTitleOverrides = "title_overrides.json";
inline constexpr std::string_view kAcceptedActions = "accepted_actions.json";
inline constexpr std::string_view kPersonNotes = "person_notes.json";
inline constexpr std::string_view kPersonSummaries = "person_summaries.json";
inline constexpr std::string_view kPersonSummaryMeta = "person_summary_meta.json";
inline constexpr std::string_view kPersonBio = "person_bio.json";
inline constexpr std::string_view kPersonOpsJournal = "person_ops_journal.json";
inline constexpr std::string_view kEventNotes = "event_notes.json";
inline constexpr std::string_view kCalendarEvents = "calendar_events.json";
inline constexpr std::string_view kCalendarSettings = "calendar_settings.json";
inline constexpr std::string_view kTemplates = "templates.json";
inline constexpr std::string_view kVocabulary = "vocabulary.json";
inline constexpr std::string_view kVoiceprints = "voiceprints.json";
inline constexpr std::string_view kAutoExport = "auto_export.json";
}  // namespace sidecar

using StringDictionary = std::map<std::string, std::string>;
using SummaryRecords = std::map<std::string, SummaryRecord>;
using PersonBios = std::map<std::string, Vault::PersonBio>;

// The decoded document; none when there is no file. Throws
// SidecarError::unreadable(label) when the file cannot be read, is empty or
// is not JSON. Never changes the file.
std::optional<json::Value> readSidecarDocument(std::string_view label, const std::filesystem::path& path,
                                              const files::FaultHook& hook = {});

// The same, decoded by `decode` (which throws on a wrong shape).
template <class T, class Decode>
std::optional<T> readSidecarJSON(std::string_view label, const std::filesystem::path& path, Decode decode,
                                 const files::FaultHook& hook = {}) {
  auto document = readSidecarDocument(label, path, hook);
  if (!document) return std::nullopt;
  try {
    return decode(*document);
  } catch (...) {
    throw SidecarError::unreadable(std::string(label));
  }
}

std::optional<StringDictionary> readStringDictionarySidecar(std::string_view label, const std::filesystem::path& path,
                                                            const files::FaultHook& hook = {});
std::optional<SummaryRecords> readSummaryRecordsSidecar(std::string_view label, const std::filesystem::path& path,
                                                        const files::FaultHook& hook = {});
std::optional<PersonBios> readPersonBiosSidecar(std::string_view label, const std::filesystem::path& path,
                                                const files::FaultHook& hook = {});
std::optional<SummaryMeta> readSummaryMetaSidecar(std::string_view label, const std::filesystem::path& path,
                                                  const files::FaultHook& hook = {});
std::optional<std::vector<PendingPersonOp>> readPendingPersonOps(const std::filesystem::path& path,
                                                                 const files::FaultHook& hook = {});

// Writes `value` whole, compact, atomically, creating the folder first.
// While `unreadable` is set it throws wouldOverwriteUnreadable(label) and
// touches nothing; any failure is unwritable(label, reason).
void writeSidecar(std::string_view label, const std::filesystem::path& path, const json::Json& value,
                  bool unreadable, const files::FaultHook& hook = {});

json::Json encodeStringDictionary(const StringDictionary& value);
json::Json encodeSummaryRecords(const SummaryRecords& value);
json::Json encodePersonBios(const PersonBios& value);
json::Json encodePersonBio(const Vault::PersonBio& bio);
Vault::PersonBio decodePersonBio(const json::Decoder& decoder);  // all six keys required

// The journal of pending people changes in the support folder.
std::filesystem::path personOpsJournalURL(const std::filesystem::path& supportDirectory);

// The older two-file layout of the summaries as current records; none when
// the old summaries cannot be read or are missing. Throws unreadable("summary
// history") when the history file exists but cannot be read. Writes nothing.
std::optional<SummaryRecords> migrateLegacySummaries(const std::filesystem::path& supportDirectory,
                                                     const files::FaultHook& hook = {});

// What reading the three people stores found.
struct PersonStores {
  StringDictionary notes;
  SummaryRecords summaries;
  PersonBios bios;
  bool notesUnreadable = false;
  bool summariesUnreadable = false;
  bool biosUnreadable = false;
  std::optional<std::string> problem;  // names the unreadable stores
};

// Reads notes, summaries (migrating the older layout and writing it back)
// and contact details. Never throws.
PersonStores loadPersonStores(const std::filesystem::path& supportDirectory, const files::FaultHook& hook = {});

// --- small shared helpers ---------------------------------------------------

// Each byte as two lower-case hex digits.
std::string hexDigest(const std::vector<unsigned char>& digest);

using CalendarProviderKind = calendar::CalendarProviderKind;
// Bare legacy calendar ids get "eventkit|" or "fake|" in front; scoped ones stay.
std::vector<std::string> scopeCalendarIDs(const std::vector<std::string>& ids, CalendarProviderKind provider);

// Earlier date first; equal dates by title in plain string order.
bool datedTitlePrecedes(const std::pair<Date, std::string>& a, const std::pair<Date, std::string>& b);

}  // namespace tessary::app
