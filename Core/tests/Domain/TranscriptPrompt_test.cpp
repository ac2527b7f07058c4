#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Segment.h"

namespace tessary {
namespace {

struct Line {
  std::optional<std::string> speaker;
  std::optional<double> start;
  std::string text;
};

struct PromptCase {
  const char* name;
  std::vector<Line> lines;
  std::string expected;
};

std::vector<Segment> segmentsOf(const std::vector<Line>& lines) {
  std::vector<Segment> segments;
  std::int64_t idx = 0;
  for (const Line& line : lines) {
    // idx runs against the expected order so that it cannot be what orders the text.
    segments.push_back(Segment{.id = SegmentID("seg_" + std::to_string(idx)),
                               .documentID = DocumentID("doc_1"),
                               .idx = 100 - idx++,
                               .source = SegmentSource::transcript,
                               .speaker = line.speaker,
                               .tsStart = line.start,
                               .text = line.text});
  }
  return segments;
}

TEST(TranscriptPrompt, RendersRunsOfSpeakersInStartOrder) {
  const PromptCase cases[] = {
      {"empty list", {}, ""},
      {"only white space", {{"A", 1, "  "}, {"B", 2, "\n\t\u3000"}}, ""},
      {"runs of one speaker join with a space",
       {{"A", 0, " Hello "}, {"A", 1, "there"}, {"B", 2, "Hi"}},
       "A: Hello there\n\nB: Hi"},
      {"sorted by start",
       {{"A", 5, "five"}, {"B", 1, "one"}, {"C", 3, "three"}},
       "B: one\n\nC: three\n\nA: five"},
      {"untimed count as 0 and keep input order",
       {{"A", 0.5, "half"}, {"B", std::nullopt, "first"}, {"C", std::nullopt, "second"}},
       "B: first\n\nC: second\n\nA: half"},
      {"negative start before untimed",
       {{"A", std::nullopt, "untimed"}, {"B", -1, "negative"}},
       "B: negative\n\nA: untimed"},
      {"blank line does not split a run", {{"A", 1, "one"}, {"A", 2, "   "}, {"A", 3, "two"}}, "A: one two"},
      {"no speaker splits runs and has no label",
       {{"A", 1, "one"}, {std::nullopt, 2, "aside"}, {"A", 3, "two"}},
       "A: one\n\naside\n\nA: two"},
      {"untimed lines without speaker join",
       {{std::nullopt, std::nullopt, "a"}, {std::nullopt, std::nullopt, "b"}},
       "a b"},
      {"NaN start sorts as untimed",
       {{"A", std::nan(""), "nan"}, {"B", -1, "negative"}, {"C", std::nullopt, "untimed"}},
       "B: negative\n\nA: nan\n\nC: untimed"},
      {"speakers compare exactly", {{"Alice", 1, "hi"}, {"alice", 2, "yo"}}, "Alice: hi\n\nalice: yo"},
      {"empty speaker keeps its colon", {{"", 1, "text"}}, ": text"},
      {"inner line breaks stay, outer ones go",
       {{"A", 1, "\n line one\nline two \r\n"}},
       "A: line one\nline two"},
      {"unicode space trimmed", {{"A", 1, "\u00a0\u2003word\u2028"}}, "A: word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Segment> segments = segmentsOf(c.lines);
    EXPECT_EQ(TranscriptPrompt::text(segments), c.expected);
    // The argument keeps its order and texts (compared by id: a NaN start never equals itself).
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].id, SegmentID("seg_" + std::to_string(i)));
      EXPECT_EQ(segments[i].text, c.lines[i].text);
    }
  }
}

}  // namespace
}  // namespace tessary
