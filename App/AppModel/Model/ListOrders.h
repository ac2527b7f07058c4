// The orders of the model's lists, each applied with `stableSort`. Two text
// orders exist and are never mixed: plain order (NFC, then code points, case
// significant, locale-free) and the locale's case-insensitive order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/AppModel/Model/StableSort.h"
#include "App/AppModel/Model/Vault.h"
#include "Core/Base/Date.h"
#include "Core/Domain/Segment.h"

namespace tessary {
struct Node;
}

namespace tessary::app {

bool plainTextLess(std::string_view a, std::string_view b);
bool localizedCaseInsensitiveLess(std::string_view a, std::string_view b);

// Library rows with their document's createdAt: newest first, ties as built.
template <class Row>
void sortNewestFirst(std::vector<std::pair<Date, Row>>& rows) {
  stableSort(rows, [](const auto& a, const auto& b) { return a.first > b.first; });
}

// A document's segments by start, earliest first; no start counts as 0 s.
void sortSegmentsByStart(std::vector<Segment>& segments);
// One duplicate group's node ids, plain order: the first survives.
void sortNodeIDs(std::vector<std::string>& ids);
// A commitment's sources: title (locale, case-insensitive) unless exactly
// equal, then docID, then segmentID in plain order.
void sortCommitmentSources(std::vector<Vault::CommitmentSource>& sources);
// Commitment nodes of a calendar read, newest createdAt first.
void sortNodesNewestFirst(std::vector<Node>& nodes);
// Distinct day starts, ascending.
void sortDays(std::vector<Date>& days);
// One day's events by (start, title in plain order); no start is the distant past.
void sortEventsOfDay(std::vector<Vault::Event>& events);
// People by name in the locale's case-insensitive order.
void sortPeople(std::vector<Vault::Person>& people);
// Cited lines, highest position first.
void sortSegmentsByPositionDescending(std::vector<Segment>& segments);

// One recording citing a person (order 12's pair).
struct CitedRecording {
  std::string key;  // the document id
  Date date;        // the recording's createdAt
  std::string kind;
  std::string title;
  std::string note;
  std::string segment;
  std::int64_t idx = 0;
};
// Newest first; equal dates by key in plain order.
void sortCitedRecordings(std::vector<CitedRecording>& recordings);

}  // namespace tessary::app
