// One line of a document's transcript, the timings of its words, and the
// plain-text rendering of a transcript that language models are given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary {

enum class SegmentSource { transcript, yourNotes, summary };

constexpr RawValueTable<SegmentSource, 3> rawValueTable(SegmentSource) {
  return {"SegmentSource",
          {{{SegmentSource::transcript, "transcript"},
            {SegmentSource::yourNotes, "your_notes"},
            {SegmentSource::summary, "summary"}}}};
}

struct Word {
  std::string text;
  double start = 0;  // seconds on the recording's time line
  double end = 0;

  bool operator==(const Word&) const = default;

  json::Json toJson() const;
  static Word fromJson(const json::Decoder& decoder);
};

struct Segment {
  SegmentID id;
  DocumentID documentID;
  std::int64_t idx = 0;  // position in the document; readers order by it
  SegmentSource source = SegmentSource::transcript;
  std::optional<std::string> speaker{};
  std::optional<double> tsStart{};  // seconds
  std::optional<double> tsEnd{};
  std::string text;
  // Absent when the engine gave no word timings; an empty list is a different value.
  std::optional<std::vector<Word>> words{};

  // tsEnd - tsStart when both are known; negative when the end lies before the start.
  std::optional<double> duration() const;

  bool operator==(const Segment&) const = default;

  json::Json toJson() const;
  static Segment fromJson(const json::Decoder& decoder);
};

// The transcript of a document as the plain text handed to a language model:
// one paragraph per run of consecutive lines of one speaker ("Speaker: text"),
// paragraphs separated by a blank line.
struct TranscriptPrompt {
  TranscriptPrompt() = delete;

  // Segments may be in any order; they are rendered by start time, untimed ones at 0.
  static std::string text(std::span<const Segment> segments);
};

}  // namespace tessary
