#include "App/AppModel/Model/ListOrders.h"

#include "Core/Text/Text.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::app {

bool plainTextLess(std::string_view a, std::string_view b) {
  // UTF-8 byte order is code point order (not UTF-16's).
  const std::string na = text::normalizedNFC(a), nb = text::normalizedNFC(b);
  return std::string_view(na) < std::string_view(nb);
}

bool localizedCaseInsensitiveLess(std::string_view a, std::string_view b) {
  return text::localizedCaseInsensitiveCompare(a, b) == std::weak_ordering::less;
}

void sortSegmentsByStart(std::vector<Segment>& segments) {
  stableSort(segments, [](const Segment& a, const Segment& b) { return a.tsStart.value_or(0) < b.tsStart.value_or(0); });
}

void sortNodeIDs(std::vector<std::string>& ids) { stableSort(ids, plainTextLess); }

void sortCommitmentSources(std::vector<Vault::CommitmentSource>& sources) {
  stableSort(sources, [](const Vault::CommitmentSource& a, const Vault::CommitmentSource& b) {
    if (a.title != b.title) return localizedCaseInsensitiveLess(a.title, b.title);
    if (a.docID != b.docID) return plainTextLess(a.docID, b.docID);
    return plainTextLess(a.segmentID, b.segmentID);
  });
}

void sortNodesNewestFirst(std::vector<Node>& nodes) {
  stableSort(nodes, [](const Node& a, const Node& b) { return a.createdAt > b.createdAt; });
}

void sortDays(std::vector<Date>& days) { stableSort(days, [](Date a, Date b) { return a < b; }); }

void sortEventsOfDay(std::vector<Vault::Event>& events) {
  stableSort(events, [](const Vault::Event& a, const Vault::Event& b) {
    const Date sa = a.start.value_or(Vault::kDistantPast), sb = b.start.value_or(Vault::kDistantPast);
    if (sa != sb) return sa < sb;
    return plainTextLess(a.title, b.title);
  });
}

void sortPeople(std::vector<Vault::Person>& people) {
  stableSort(people,
             [](const Vault::Person& a, const Vault::Person& b) { return localizedCaseInsensitiveLess(a.name, b.name); });
}

void sortSegmentsByPositionDescending(std::vector<Segment>& segments) {
  stableSort(segments, [](const Segment& a, const Segment& b) { return a.idx > b.idx; });
}

void sortCitedRecordings(std::vector<CitedRecording>& recordings) {
  stableSort(recordings, [](const CitedRecording& a, const CitedRecording& b) {
    if (a.date != b.date) return a.date > b.date;
    return plainTextLess(a.key, b.key);
  });
}

}  // namespace tessary::app
