#include "Core/Domain/Segment.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Core/Json/Encoder.h"
#include "Core/Text/Text.h"

namespace tessary {

json::Json Word::toJson() const {
  return json::ObjectEncoder().put("text", text).put("start", start).put("end", end).finish();
}

Word Word::fromJson(const json::Decoder& d) {
  return Word{
      .text = d.get<std::string>("text"), .start = d.get<double>("start"), .end = d.get<double>("end")};
}

std::optional<double> Segment::duration() const {
  if (!tsStart || !tsEnd) return std::nullopt;
  return *tsEnd - *tsStart;
}

json::Json Segment::toJson() const {
  return json::ObjectEncoder()
      .put("id", id)
      .put("documentID", documentID)
      .put("idx", idx)
      .put("source", source)
      .putIfPresent("speaker", speaker)
      .putIfPresent("tsStart", tsStart)
      .putIfPresent("tsEnd", tsEnd)
      .put("text", text)
      .putIfPresent("words", words)
      .finish();
}

Segment Segment::fromJson(const json::Decoder& d) {
  return Segment{
      .id = d.get<SegmentID>("id"),
      .documentID = d.get<DocumentID>("documentID"),
      .idx = d.get<std::int64_t>("idx"),
      .source = d.get<SegmentSource>("source"),
      .speaker = d.getOptional<std::string>("speaker"),
      .tsStart = d.getOptional<double>("tsStart"),
      .tsEnd = d.getOptional<double>("tsEnd"),
      .text = d.get<std::string>("text"),
      .words = d.getOptional<std::vector<Word>>("words"),
  };
}

namespace {

struct Run {
  const std::optional<std::string>* speaker;
  std::string text;
};

double sortKey(const Segment& segment) {
  const double start = segment.tsStart.value_or(0);
  // A NaN start would break the ordering the sort relies on; treat it as untimed.
  return std::isnan(start) ? 0 : start;
}

}  // namespace

std::string TranscriptPrompt::text(std::span<const Segment> segments) {
  std::vector<const Segment*> ordered;
  ordered.reserve(segments.size());
  for (const Segment& segment : segments) ordered.push_back(&segment);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Segment* a, const Segment* b) { return sortKey(*a) < sortKey(*b); });

  std::vector<Run> runs;
  for (const Segment* segment : ordered) {
    std::string trimmed = text::trimmingWhitespaceAndNewlines(segment->text);
    if (trimmed.empty()) continue;
    if (!runs.empty() && *runs.back().speaker == segment->speaker) {
      runs.back().text += ' ';
      runs.back().text += trimmed;
    } else {
      runs.push_back(Run{&segment->speaker, std::move(trimmed)});
    }
  }

  std::string result;
  for (const Run& run : runs) {
    if (!result.empty()) result += "\n\n";
    if (*run.speaker) {
      result += **run.speaker;
      result += ": ";
    }
    result += run.text;
  }
  return result;
}

}  // namespace tessary
