#include "Transcription/Transcribers/SegmentBuilders.h"

#include <gtest/gtest.h>

#include "Core/Text/Regex.h"

namespace tessary {
namespace {

const DocumentID kDocument("doc_1");

std::vector<std::string> texts(const std::vector<Segment>& segments) {
  std::vector<std::string> result;
  for (const Segment& segment : segments) result.push_back(segment.text);
  return result;
}

TEST(SegmentsFromWordsTest, SplitsOnGapsOverHalfASecondAndSpansOverTenSeconds) {
  struct Case {
    const char* name;
    std::vector<TimedWord> words;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"gap of 0.55 s", {{"a", 0.0, 0.4}, {"b", 0.95, 1.2}}, {"a", "b"}},
      {"gap of exactly 0.5 s", {{"a", 0.0, 0.5}, {"b", 1.0, 1.2}}, {"a b"}},
      {"span of exactly 10 s", {{"a", 0.0, 5.0}, {"b", 5.2, 10.0}}, {"a b"}},
      {"span of 10.01 s", {{"a", 0.0, 5.0}, {"b", 5.2, 10.01}}, {"a", "b"}},
      {"no words", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(segmentsFromWords(c.words, kDocument)), c.expected) << c.name;
}

TEST(SegmentsFromWordsTest, RemovesLanguageTagsAndDropsEmptyWords) {
  const std::vector<TimedWord> words = {
      {"<de-DE>", 0.0, 0.1}, {"Hallo<de-DE>Welt", 0.1, 0.4}, {" \t", 0.4, 0.5}, {" gut ", 0.5, 0.6}};
  const auto segments = segmentsFromWords(words, kDocument);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "Hallo Welt gut");
  // The dropped tag-only word does not start the segment.
  EXPECT_EQ(segments[0].tsStart, 0.1);
  EXPECT_EQ(segments[0].tsEnd, 0.6);
  ASSERT_TRUE(segments[0].words);
  EXPECT_EQ(*segments[0].words, (std::vector<Word>{{"Hallo Welt", 0.1, 0.4}, {"gut", 0.5, 0.6}}));
}

TEST(SegmentsFromWordsTest, SegmentsAreNumberedTranscriptLinesWithFreshIds) {
  const std::vector<TimedWord> words = {{"one", 0, 1}, {"two", 2, 3}, {"three", 4, 5}};
  const auto segments = segmentsFromWords(words, kDocument);
  ASSERT_EQ(segments.size(), 3u);
  const text::Regex id("^seg_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].idx, static_cast<std::int64_t>(i));
    EXPECT_EQ(segments[i].documentID, kDocument);
    EXPECT_EQ(segments[i].source, SegmentSource::transcript);
    EXPECT_FALSE(segments[i].speaker);
    EXPECT_TRUE(id.matchesAnywhere(segments[i].id.rawValue())) << segments[i].id.rawValue();
  }
  EXPECT_NE(segments[0].id, segments[1].id);
}

TEST(SegmentsFromTextsTest, JoinsTrimmedTextsIntoOneSegmentOverTheDuration) {
  const std::vector<std::string> input = {" a ", "", "b\n"};
  const auto segments = segmentsFromTexts(input, kDocument, 2.5);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "a b");
  EXPECT_EQ(segments[0].idx, 0);
  EXPECT_EQ(segments[0].tsStart, 0.0);
  EXPECT_EQ(segments[0].tsEnd, 2.5);
  EXPECT_FALSE(segments[0].words);

  const std::vector<std::string> empty = {""};
  const auto blank = segmentsFromTexts(empty, kDocument, 0.1);
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(blank[0].text, "");
  EXPECT_EQ(blank[0].tsEnd, 0.1);
}

TEST(CleanTranscriptTest, RemovesTagsWithTheirBlanksAndTrims) {
  EXPECT_EQ(cleanTranscript("  Hallo <de-DE> Welt\n"), "Hallo Welt");
  EXPECT_EQ(cleanTranscript("<en-US>"), "");
  EXPECT_EQ(cleanTranscript("keep <EN-us> odd tags"), "keep <EN-us> odd tags");
}

}  // namespace
}  // namespace tessary
