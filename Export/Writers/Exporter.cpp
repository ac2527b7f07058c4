#include "Export/Writers/Exporter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "Core/Text/Text.h"

namespace tessary {
namespace {

// A speaker counts only when present and not empty.
const std::string* speakerOf(const Segment& segment) {
  return segment.speaker && !segment.speaker->empty() ? &*segment.speaker : nullptr;
}

std::string speakerAndText(const Segment& segment) {
  if (const std::string* speaker = speakerOf(segment)) return *speaker + ": " + segment.text;
  return segment.text;
}

// `scale` × max(t, 0) as a whole number; a time that is not a number counts as
// 0 and one too large for 64 bits is held at the largest count.
std::int64_t wholeUnits(double seconds, double scale, bool roundToNearest) {
  if (std::isnan(seconds) || seconds <= 0) return 0;
  const double units = seconds * scale;
  constexpr double kLimit = 9.2e18;  // below INT64_MAX, exactly representable
  if (!(units < kLimit)) return static_cast<std::int64_t>(kLimit);
  return roundToNearest ? std::llround(units) : static_cast<std::int64_t>(std::trunc(units));
}

// YAML double-quoted scalar: a title can never end the front matter or add keys.
std::string yamlQuoted(std::string_view value) {
  std::string out = "\"";
  for (std::size_t k = 0; k < value.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(value[k]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else if (value.substr(k).starts_with("\u0085")) {  // YAML line breaks outside ASCII
      out += "\\N";
      k += 1;
    } else if (value.substr(k).starts_with("\u2028")) {
      out += "\\L";
      k += 2;
    } else if (value.substr(k).starts_with("\u2029")) {
      out += "\\P";
      k += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string Exporter::srtTimestamp(double seconds) {
  const std::int64_t ms = wholeUnits(seconds, 1000.0, true);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",%03" PRId64, ms / 3'600'000,
                (ms / 60'000) % 60, (ms / 1000) % 60, ms % 1000);
  return buffer;
}

std::string Exporter::transcriptTimestamp(double seconds) {
  const std::int64_t s = wholeUnits(seconds, 1.0, false);
  char buffer[48];
  if (s < 3600)
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64, s / 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600, (s / 60) % 60,
                  s % 60);
  return buffer;
}

std::string Exporter::txt(std::span<const Segment> segments) const {
  std::string out;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    if (k > 0) out += "\n\n";
    out += speakerAndText(segments[k]);
  }
  return out;
}

Exporter::SRTExport Exporter::srtExport(std::span<const Segment> segments) const {
  SRTExport result;
  for (const Segment& segment : segments) {
    if (!segment.tsStart || !segment.tsEnd) {
      result.untimed.push_back(segment.idx);
      continue;
    }
    const double start = *segment.tsStart;
    // A cue never ends before it starts.
    const double end = std::max(*segment.tsEnd, start);
    if (result.cueCount > 0) result.text += "\n\n";
    ++result.cueCount;
    result.text +=
        std::to_string(result.cueCount) + "\n" + srtTimestamp(start) + " --> " + srtTimestamp(end) + "\n";
    result.text += speakerAndText(segment);
  }
  return result;
}

std::string Exporter::markdown(std::string_view title, std::string_view body) const {
  std::string out = "---\ntitle: ";
  out += yamlQuoted(title);
  out += "\n---\n\n";
  out += body;
  return out;
}

std::string Exporter::transcriptBody(std::span<const Segment> segments) const {
  std::string out;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& segment = segments[k];
    if (k > 0) out += "\n\n";
    std::vector<std::string> labels;
    if (const std::string* speaker = speakerOf(segment)) labels.push_back("**" + *speaker + "**");
    if (segment.tsStart) labels.push_back(transcriptTimestamp(*segment.tsStart));
    if (labels.empty()) {
      out += segment.text;
      continue;
    }
    for (std::size_t label = 0; label < labels.size(); ++label) {
      if (label > 0) out += " \u00B7 ";
      out += labels[label];
    }
    out += " \u2014 ";
    out += segment.text;
  }
  return out;
}

std::string Exporter::transcriptMarkdown(std::string_view title, std::string_view preamble,
                                         std::span<const Segment> segments) const {
  std::string out = "# ";
  out += title;
  out += "\n";
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(preamble);
  if (!trimmed.empty()) out += "\n" + trimmed + "\n";
  if (!segments.empty()) out += "\n## Transcript\n\n" + transcriptBody(segments) + "\n";
  return out;
}

}  // namespace tessary
