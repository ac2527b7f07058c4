// Renders a document's transcript or markdown as the files the system hands
// out: plain text, markdown with front matter, a markdown transcript, SRT
// subtitles and PDF. Pure renderers: callers choose content, name and folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Segment.h"

namespace tessary {

class Exporter {
 public:
  struct SRTExport {
    std::string text;
    int cueCount = 0;
    std::vector<std::int64_t> untimed;  // idx of every segment left out for lack of a start or end

    bool isEmpty() const noexcept { return cueCount == 0; }
    bool operator==(const SRTExport&) const = default;
  };

  // One paragraph per segment ("Speaker: text" or the text), separated by a blank line.
  std::string txt(std::span<const Segment> segments) const;

  // Numbered cues for the timed segments; untimed ones are reported, not written.
  SRTExport srtExport(std::span<const Segment> segments) const;
  std::string srt(std::span<const Segment> segments) const { return srtExport(segments).text; }

  // Front matter holding the title as a quoted YAML string, then the body.
  std::string markdown(std::string_view title, std::string_view body) const;

  // One line per segment: bold speaker and start time as labels, then the text.
  std::string transcriptBody(std::span<const Segment> segments) const;

  // "# title", the trimmed preamble when there is one, then a "## Transcript" section.
  std::string transcriptMarkdown(std::string_view title, std::string_view preamble,
                                 std::span<const Segment> segments) const;

  // A US Letter PDF of the markdown (headings, code blocks, body text), as many
  // pages as the text needs. Throws TessaryError (unsupported) when no PDF can be made.
  std::string pdf(std::string_view markdown) const;

  // Time stamp of a subtitle cue: "HH:MM:SS,mmm", hours not limited to two digits.
  static std::string srtTimestamp(double seconds);
  // Start time in a transcript line: "MM:SS", or "H:MM:SS" from one hour on.
  static std::string transcriptTimestamp(double seconds);
};

}  // namespace tessary
