#include "App/DocumentOperations/TranscriptRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::docops {

std::string formatMinutesSeconds(double seconds) {
  double rounded = std::round(seconds);  // halves away from zero
  if (!(rounded > 0)) rounded = 0;
  const auto whole = static_cast<long long>(rounded);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
  return buffer;
}

std::vector<Vault::Line> transcriptLines(const std::vector<Segment>& segments) {
  std::vector<const Segment*> ordered;
  for (const auto& segment : segments) ordered.push_back(&segment);
  std::stable_sort(ordered.begin(), ordered.end(), [](const Segment* a, const Segment* b) {
    return a->tsStart.value_or(0) < b->tsStart.value_or(0);
  });
  std::vector<Vault::Line> lines;
  for (const Segment* segment : ordered) {
    std::string text = text::trimmingWhitespaceAndNewlines(segment->text);
    if (text.empty()) continue;
    std::string speaker = segment->speaker.value_or("Speaker");
    if (!lines.empty() && lines.back().speaker == speaker) {
      auto& line = lines.back();
      line.text += " " + text;
      line.tsEnd = segment->tsEnd;
      line.segIDs.push_back(segment->id.rawValue());
      continue;
    }
    Vault::Line line;
    line.speaker = std::move(speaker);
    line.time = formatMinutesSeconds(segment->tsStart.value_or(0));
    line.text = std::move(text);
    line.tsStart = segment->tsStart;
    line.tsEnd = segment->tsEnd;
    line.segIDs = {segment->id.rawValue()};
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

const Provenance* citationInRecording(const Node& node, const std::vector<Provenance>& provenance,
                                      const std::set<std::string>& segmentIDs) {
  for (const auto& row : provenance) {
    if (row.refID == node.id.rawValue() && segmentIDs.contains(row.segmentID.rawValue())) return &row;
  }
  return nullptr;
}

Vault::ActionItem itemFor(const Node& node, const std::set<std::string>& acceptedKeys) {
  Vault::ActionItem item;
  item.text = node.label;
  if (const auto* commitment = node.payload.as<Commitment>()) {
    item.owedBy = commitment->owedBy;
    item.owedTo = commitment->owedTo;
    item.due = commitment->due;
    item.done = commitment->done;
  }
  item.nodeID = node.id.rawValue();
  item.accepted = acceptedKeys.contains("node:" + node.id.rawValue());
  return item;
}

bool isGenericSpeakerLabel(const std::string& speaker) {
  static const text::Regex generic("^Speaker \\d+$");
  return generic.firstMatch(speaker).has_value();
}

}  // namespace

std::optional<Vault::ActionItem> transcriptActionItem(const Node& node, const std::vector<Provenance>& provenance,
                                                      const std::set<std::string>& segmentIDs,
                                                      const std::vector<Segment>& segments,
                                                      const std::set<std::string>& acceptedKeys) {
  const Provenance* citation = citationInRecording(node, provenance, segmentIDs);
  if (!citation) return std::nullopt;
  auto item = itemFor(node, acceptedKeys);
  item.owner = item.owedBy ? *item.owedBy : item.owedTo ? *item.owedTo : "—";
  if (item.owner == "—") {
    auto cited = std::find_if(segments.begin(), segments.end(),
                              [&](const Segment& s) { return s.id == citation->segmentID; });
    if (cited != segments.end() && cited->speaker && !isGenericSpeakerLabel(*cited->speaker)) {
      item.owner = *cited->speaker;
      if (!item.owedBy) item.owedBy = *cited->speaker;
    }
  }
  return item;
}

std::optional<Vault::ActionItem> meetingActionItem(const Node& node, const std::vector<Provenance>& provenance,
                                                   const std::set<std::string>& segmentIDs,
                                                   const std::set<std::string>& acceptedKeys) {
  if (!citationInRecording(node, provenance, segmentIDs)) return std::nullopt;
  auto item = itemFor(node, acceptedKeys);
  item.owner = item.owedBy ? *item.owedBy : item.owedTo.value_or("");
  return item;
}

std::string actionItemAcceptanceKey(const Vault::ActionItem& item, const std::optional<std::string>& documentID) {
  if (item.nodeID) return "node:" + *item.nodeID;
  return "text:" + documentID.value_or("") + "|" + text::lowercased(text::trimmingWhitespace(item.text));
}

}  // namespace tessary::docops
