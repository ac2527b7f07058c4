// The plain values the screens show: people, commitments, meetings,
// transcripts, dictations, events, vocabulary, templates and search hits.
// Every type compares and hashes over all its fields (VaultEquality.h): texts
// by canonical equivalence, lists in order, an absent text unequal to an
// empty one. Ids are lower-case UUID texts, compared exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "App/Calendar/Records/CalendarRecords.h"
#include "App/Search/Values/PeopleSearchMatch.h"
#include "App/AppModel/Model/ValueEquality.h"
#include "Core/Base/Date.h"
#include "Core/Domain/Document.h"

namespace tessary::Vault {

enum class Origin { real, demo };
enum class SummaryOrigin { computed, generated, authored };
enum class Direction { owe, owed };

std::string newRowID();
std::string_view rawValue(Origin origin);
std::string_view rawValue(SummaryOrigin origin);
std::optional<SummaryOrigin> summaryOriginFromRawValue(std::string_view raw);

// The distant past of dates that default.
inline constexpr Date kDistantPast = Date::fromReferenceSeconds(-63114076800.0);

struct Touch {
  std::string when;
  std::string title;
  std::string note;
  Date date = kDistantPast;
  std::optional<std::string> docID;
  std::optional<std::string> docKind;
  std::optional<std::string> segmentID;
  // The recording when there is one, else when|title: touches of one recording share it.
  std::string id() const;
  auto fields() const { return std::tie(when, title, note, date, docID, docKind, segmentID); }
};

struct Person {
  std::string id = newRowID();
  std::string name;
  std::string role;
  bool isNew = false;
  std::string summary;
  std::string notes;
  std::string lastMet;
  std::int64_t meetings = 0;
  std::int64_t openCommitments = 0;
  std::vector<Touch> timeline;
  std::optional<std::string> nodeID;
  std::string company, title, phone, relationship, alsoKnownAs;
  Origin origin = Origin::real;
  SummaryOrigin summaryOrigin = SummaryOrigin::computed;
  bool summaryStale = false;
  auto fields() const {
    return std::tie(id, name, role, isNew, summary, notes, lastMet, meetings, openCommitments, timeline, nodeID,
                    company, title, phone, relationship, alsoKnownAs, origin, summaryOrigin, summaryStale);
  }
};

// A person's contact details as kept in the people side store. Compared, not hashed.
struct PersonBio {
  std::string company, title, phone, relationship, alsoKnownAs;
  std::set<std::string> cleared;  // names of fields the user cleared on purpose

  static const std::vector<std::string>& fieldNames();  // company, title, phone, relationship, alsoKnownAs
  std::string value(std::string_view field) const;      // empty for any other name
  void set(std::string_view field, std::string text);   // any other name changes nothing
  auto fields() const { return std::tie(company, title, phone, relationship, alsoKnownAs, cleared); }
};

struct CommitmentSource {
  std::string docID, segmentID, title, kind;
  std::string id() const { return docID + "#" + segmentID; }
  auto fields() const { return std::tie(docID, segmentID, title, kind); }
};

struct Commitment {
  std::string id = newRowID();
  std::string text;
  std::string person;
  std::string due;
  std::string sev;
  std::string source;
  Direction direction = Direction::owe;
  bool done = false;
  std::optional<std::string> nodeID;
  Origin origin = Origin::real;
  std::optional<Date> dueDate;
  std::optional<std::string> sourceDocID, sourceSegmentID, sourceKind;
  std::vector<CommitmentSource> sources;
  std::optional<Date> resolvedAt;
  std::optional<std::string> identity;
  auto fields() const {
    return std::tie(id, text, person, due, sev, source, direction, done, nodeID, origin, dueDate, sourceDocID,
                    sourceSegmentID, sourceKind, sources, resolvedAt, identity);
  }
};

struct ActionItem {
  std::string id = newRowID();
  std::string text;
  std::string owner;
  bool done = false;
  std::optional<std::string> nodeID;
  std::optional<std::string> owedBy, owedTo;
  std::optional<Date> due;
  bool accepted = false;
  auto fields() const { return std::tie(id, text, owner, done, nodeID, owedBy, owedTo, due, accepted); }
};

struct Line {
  std::string id = newRowID();
  std::string speaker;
  std::string time;
  std::string text;
  bool isMe = false;
  std::optional<double> tsStart, tsEnd;
  std::vector<std::string> segIDs;
  auto fields() const { return std::tie(id, speaker, time, text, isMe, tsStart, tsEnd, segIDs); }
};

struct Meeting {
  std::string id = newRowID();
  std::string title;
  std::string when;
  std::string duration;
  std::int64_t speakers = 0;
  std::string summary;
  std::vector<ActionItem> actions;
  std::vector<Line> transcript;
  std::optional<std::string> docID;
  Origin origin = Origin::real;
  bool summaryIsClinical = false;
  auto fields() const {
    return std::tie(id, title, when, duration, speakers, summary, actions, transcript, docID, origin,
                    summaryIsClinical);
  }
};

struct Dictation {
  std::string id = newRowID();
  std::string title;
  std::string app, appIcon;
  std::string when;
  std::string length;
  std::string raw;
  std::string processed;
  std::string mode;
  std::optional<std::string> docID;
  Origin origin = Origin::real;
  std::optional<std::string> templateID;
  auto fields() const {
    return std::tie(id, title, app, appIcon, when, length, raw, processed, mode, docID, origin, templateID);
  }
};

struct MemoryItem {
  std::string id = newRowID();
  std::string text;
  std::string source;
  std::optional<std::string> docID, segmentID, docKind;
  auto fields() const { return std::tie(id, text, source, docID, segmentID, docKind); }
};

struct Event {
  std::string id = newRowID();
  std::string title;
  std::string month, day, time, duration;
  std::optional<std::string> flag;
  std::vector<std::string> attendees;
  std::vector<std::string> yourNotes;
  std::vector<MemoryItem> memory;
  Origin origin = Origin::real;
  std::optional<Date> start, end;
  bool isAllDay = false;
  std::optional<calendar::CalendarEventKey> providerKey;
  std::optional<std::string> calendarTitle, accountLabel, calendarColorHex;
  calendar::CalendarEventStatus status = calendar::CalendarEventStatus::confirmed;
  calendar::CalendarParticipation participation = calendar::CalendarParticipation::unknown;
  std::optional<std::string> joinURL;  // compared as the address text
  bool isRecurring = false;
  std::optional<std::string> timeZoneID;
  std::optional<std::string> localAlias;
  auto fields() const {
    return std::tie(id, title, month, day, time, duration, flag, attendees, yourNotes, memory, origin, start, end,
                    isAllDay, providerKey, calendarTitle, accountLabel, calendarColorHex, status, participation,
                    joinURL, isRecurring, timeZoneID, localAlias);
  }
};

struct TranscriptFile {
  std::string id = newRowID();
  std::string name;
  std::string length;
  std::int64_t speakers = 0;
  std::optional<double> progress;
  std::string summary;
  std::vector<ActionItem> actions;
  std::vector<Line> transcript;
  std::optional<std::string> docID;
  Origin origin = Origin::real;
  std::optional<std::string> filename;
  std::optional<Date> importedAt;
  bool summaryIsClinical = false;
  auto fields() const {
    return std::tie(id, name, length, speakers, progress, summary, actions, transcript, docID, origin, filename,
                    importedAt, summaryIsClinical);
  }
};

struct VocabEntry {
  std::string id = newRowID();
  std::string say;
  std::string mean;
  auto fields() const { return std::tie(id, say, mean); }
};

struct SummaryTemplate {
  std::string id = newRowID();
  std::string name;
  std::string group;
  std::string prompt;
  bool builtin = false;
  auto fields() const { return std::tie(id, name, group, prompt, builtin); }
};

struct SearchHit {
  std::string id = newRowID();
  std::string text;
  std::string source;
  std::string docID;
  std::optional<std::string> segmentID;
  std::optional<DocumentKind> kind;
  auto fields() const { return std::tie(id, text, source, docID, segmentID, kind); }
};

// One person found by the search (ranked by PeopleSearch).
struct PersonHit {
  std::string nodeID;
  std::string name;
  std::string detail;
  PeopleSearch::Match match;
  const std::string& id() const { return nodeID; }
  auto fields() const { return std::tie(nodeID, name, detail, match); }
};

// One entry of the search panel: a person or a passage.
struct SearchResult {
  std::variant<PersonHit, SearchHit> value;
  std::string id() const;  // "person:<nodeID>" or "passage:<hit id>"
  auto fields() const { return std::tie(value); }
};

// Every Vault value compares over all its fields (ValueEquality.h).
template <app::HasFields T>
bool operator==(const T& a, const T& b) {
  return app::valueEqual(a, b);
}

}  // namespace tessary::Vault
