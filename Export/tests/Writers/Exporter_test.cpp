#include "Export/Writers/Exporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tessary {
namespace {

Segment segment(std::int64_t idx, std::string text, std::optional<std::string> speaker = std::nullopt,
                std::optional<double> start = std::nullopt, std::optional<double> end = std::nullopt) {
  return Segment{.id = SegmentID("seg_" + std::to_string(idx)),
                 .documentID = DocumentID("doc_1"),
                 .idx = idx,
                 .source = SegmentSource::transcript,
                 .speaker = std::move(speaker),
                 .tsStart = start,
                 .tsEnd = end,
                 .text = std::move(text),
                 .words = std::nullopt};
}

TEST(ExporterText, OneParagraphPerSegment) {
  const Exporter exporter;
  const std::vector<Segment> segments{segment(0, "Hello there.", "Ann"), segment(1, "Second line."),
                                      segment(2, "Third.", "")};
  EXPECT_EQ(exporter.txt(segments), "Ann: Hello there.\n\nSecond line.\n\nThird.");
  EXPECT_EQ(exporter.txt({}), "");
}

TEST(ExporterSRT, TimedSegmentsBecomeNumberedCues) {
  const Exporter exporter;
  const std::vector<Segment> segments{segment(4, "First.", "Ann", 0.0, 1.25),
                                      segment(5, "Untimed.", "Bo", 2.0),
                                      segment(6, "Third.", std::nullopt, 3.0, 4.5)};
  const Exporter::SRTExport result = exporter.srtExport(segments);
  EXPECT_EQ(result.text,
            "1\n00:00:00,000 --> 00:00:01,250\nAnn: First.\n\n"
            "2\n00:00:03,000 --> 00:00:04,500\nThird.");
  EXPECT_EQ(result.cueCount, 2);
  EXPECT_EQ(result.untimed, std::vector<std::int64_t>{5});
  EXPECT_FALSE(result.isEmpty());
  EXPECT_EQ(exporter.srt(segments), result.text);
}

TEST(ExporterSRT, NothingTimedGivesAnEmptyExport) {
  const std::vector<Segment> segments{segment(1, "a"), segment(2, "b", "Ann", std::nullopt, 3.0)};
  const Exporter::SRTExport result = Exporter().srtExport(segments);
  EXPECT_EQ(result, (Exporter::SRTExport{"", 0, {1, 2}}));
  EXPECT_TRUE(result.isEmpty());
}

TEST(ExporterSRT, CueNeverEndsBeforeItStarts) {
  EXPECT_EQ(Exporter().srt(std::vector<Segment>{segment(0, "x", std::nullopt, 5.0, 3.0)}),
            "1\n00:00:05,000 --> 00:00:05,000\nx");
}

TEST(ExporterSRT, TimestampRounding) {
  const struct {
    double seconds;
    const char* expected;
  } cases[] = {
      {0.0015, "00:00:00,002"},  // halves round up
      {59.9996, "00:01:00,000"},
      {3661.5, "01:01:01,500"},
      {-2, "00:00:00,000"},
      {0.0004, "00:00:00,000"},
      {360000, "100:00:00,000"},  // hours are not limited to two digits
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"},
      {-std::numeric_limits<double>::infinity(), "00:00:00,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exporter::srtTimestamp(c.seconds), c.expected) << c.seconds;
  // Out-of-range times are held at the largest count rather than overflowing.
  const std::string huge = Exporter::srtTimestamp(std::numeric_limits<double>::infinity());
  EXPECT_EQ(huge, Exporter::srtTimestamp(1e300));
  EXPECT_EQ(huge.find('-'), std::string::npos);
}

TEST(ExporterMarkdown, TranscriptBodyLabels) {
  const std::vector<Segment> segments{segment(0, "Hi.", "Ann", 65.9),
                                      segment(1, "Late.", std::nullopt, 3725.0), segment(2, "Plain."),
                                      segment(3, "Named.", "Bo"), segment(4, "Early.", "", -4.0)};
  EXPECT_EQ(Exporter().transcriptBody(segments),
            "**Ann** \u00B7 01:05 \u2014 Hi.\n\n"
            "1:02:05 \u2014 Late.\n\n"
            "Plain.\n\n"
            "**Bo** \u2014 Named.\n\n"
            "00:00 \u2014 Early.");
  EXPECT_EQ(Exporter::transcriptTimestamp(3600), "1:00:00");
  EXPECT_EQ(Exporter::transcriptTimestamp(3599.99), "59:59");
}

TEST(ExporterMarkdown, TranscriptDocument) {
  const Exporter exporter;
  EXPECT_EQ(exporter.transcriptMarkdown("Weekly sync", " \n\t", {}), "# Weekly sync\n");
  const std::vector<Segment> segments{segment(0, "Hello.", "Ann", 1.0)};
  EXPECT_EQ(exporter.transcriptMarkdown("Weekly sync", "\n  Notes here. \n", segments),
            "# Weekly sync\n\nNotes here.\n\n## Transcript\n\n**Ann** \u00B7 00:01 \u2014 Hello.\n");
}

TEST(ExporterMarkdown, FrontMatterQuotesTheTitle) {
  const Exporter exporter;
  EXPECT_EQ(exporter.markdown("Plan", ""), "---\ntitle: \"Plan\"\n---\n\n");
  EXPECT_EQ(exporter.markdown("Plan", "Body\ntext"), "---\ntitle: \"Plan\"\n---\n\nBody\ntext");
  const struct {
    const char* title;
    const char* quoted;
  } cases[] = {
      {"Say \"hi\"", R"("Say \"hi\"")"},
      {R"(C:\notes)", R"("C:\\notes")"},
      {"Line one\n---\ninjected: true", R"("Line one\n---\ninjected: true")"},
      {"tab\there\r", R"("tab\there\r")"},
      {"bell\x07", R"("bell\x07")"},
      {"sep\u2028para\u2029next\u0085", R"("sep\Lpara\Pnext\N")"},
      {"Café ☕ — 会議", "\"Café ☕ — 会議\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    const std::string document = exporter.markdown(c.title, "body");
    EXPECT_EQ(document, std::string("---\ntitle: ") + c.quoted + "\n---\n\nbody") << c.title;
    // The front matter stays three lines however the title reads.
    EXPECT_EQ(document.find("\n---\n"), document.find('\n', 4));
  }
}

}  // namespace
}  // namespace tessary
