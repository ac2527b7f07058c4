#include "Diarization/Service/SpeakerAssignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using ::testing::ElementsAre;

std::vector<SpeakerTurn> turns(std::initializer_list<SpeakerTurn> list) {
  return list;
}

struct DominantCase {
  const char* name;
  std::vector<SpeakerTurn> turns;
  double start;
  double end;
  std::optional<std::string> expected;
};

TEST(DominantSpeaker, PicksByTotalOverlapThenNearestMiddle) {
  const DominantCase cases[] = {
      {"largest overlap wins", turns({{"A", 0, 2}, {"B", 2, 5}}), 1, 4, "B"},
      {"totals are per label, not per turn", turns({{"A", 0, 1}, {"B", 1, 2.5}, {"A", 2.5, 3.5}}), 0, 3.5,
       "A"},
      {"a span in a pause takes the nearest middle", turns({{"A", 0, 1}, {"B", 5, 6}}), 3.5, 4, "B"},
      {"equal distance: the earlier turn in the list", turns({{"B", 4, 6}, {"A", 0, 2}}), 2.5, 3.5, "B"},
      {"zero-length span uses the nearest middle", turns({{"A", 0, 1}, {"B", 1, 4}}), 0.7, 0.7, "A"},
      {"turns need not be sorted", turns({{"B", 3, 6}, {"A", 0, 3}}), 2.9, 4, "B"},
      {"no turns, no speaker", {}, 0, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dominantSpeaker(c.turns, c.start, c.end), c.expected) << c.name;
  }
}

TEST(DominantSpeaker, EqualTotalsResolveToTheLabelMetFirst) {
  EXPECT_EQ(dominantSpeaker(turns({{"B", 0, 1}, {"A", 1, 2}}), 0, 2), "B");
  EXPECT_EQ(dominantSpeaker(turns({{"A", 1, 2}, {"B", 0, 1}}), 0, 2), "A");
}

Segment segment(std::string id, std::optional<double> start, std::optional<double> end,
                std::optional<std::vector<Word>> words = std::nullopt,
                std::optional<std::string> speaker = {}) {
  return Segment{SegmentID(std::move(id)),
                 DocumentID("doc_1"),
                 4,
                 SegmentSource::transcript,
                 std::move(speaker),
                 start,
                 end,
                 "original text",
                 std::move(words)};
}

// Words one second apart, each labelled by a one-second turn.
struct SplitCase {
  const char* name;
  std::vector<std::string> labels;            // the speaker of each word's turn
  std::vector<std::string> expectedSpeakers;  // one per resulting segment
  std::vector<std::string> expectedTexts;
};

TEST(SplitByWords, SmoothsLoneWordsAndCutsRuns) {
  const SplitCase cases[] = {
      {"one speaker", {"A", "A", "A"}, {"A"}, {"w0 w1 w2"}},
      {"a lone word between one speaker's words", {"A", "B", "A"}, {"A"}, {"w0 w1 w2"}},
      {"two words of another speaker stay", {"A", "B", "B", "A"}, {"A", "B", "A"}, {"w0", "w1 w2", "w3"}},
      {"smoothing runs left to right on changed labels",
       {"A", "B", "A", "B", "A"},
       {"A"},
       {"w0 w1 w2 w3 w4"}},
      {"two words are never smoothed", {"A", "B"}, {"A", "B"}, {"w0", "w1"}},
      {"a change at the end", {"A", "A", "B", "B"}, {"A", "B"}, {"w0 w1", "w2 w3"}},
  };
  for (const auto& c : cases) {
    std::vector<SpeakerTurn> list;
    std::vector<Word> words;
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      const double t = static_cast<double>(i);
      list.push_back({c.labels[i], t, t + 1});
      words.push_back({"w" + std::to_string(i), t + 0.1, t + 0.9});
    }
    const auto pieces = splitByWords(segment("seg_x", 0, 9, words), words, list);
    std::vector<std::string> speakers, texts;
    for (const auto& piece : pieces) {
      speakers.push_back(piece.speaker.value_or("<none>"));
      texts.push_back(piece.text);
    }
    EXPECT_EQ(speakers, c.expectedSpeakers) << c.name;
    EXPECT_EQ(texts, c.expectedTexts) << c.name;
  }
}

TEST(SplitByWords, PiecesGetFreshIdsAndKeepDocumentIndexAndSource) {
  const std::vector<Word> words = {
      {"hello", 0.5, 0.9}, {"there", 1.0, 1.4}, {"you", 3.1, 3.5}, {"too", 3.6, 3.9}};
  Segment original = segment("seg_original", 0, 4, words);
  original.source = SegmentSource::yourNotes;
  const auto pieces = splitByWords(original, words, turns({{"Speaker 1", 0, 2}, {"Speaker 2", 3, 4}}));
  ASSERT_EQ(pieces.size(), 2u);
  for (const auto& piece : pieces) {
    EXPECT_THAT(piece.id.rawValue(),
                ::testing::MatchesRegex("seg_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    EXPECT_NE(piece.id, original.id);
    EXPECT_EQ(piece.documentID, original.documentID);
    EXPECT_EQ(piece.idx, 4);
    EXPECT_EQ(piece.source, SegmentSource::yourNotes);
  }
  EXPECT_NE(pieces[0].id, pieces[1].id);
  EXPECT_EQ(pieces[1].speaker, "Speaker 2");
  EXPECT_EQ(pieces[1].tsStart, 3.1);
  EXPECT_EQ(pieces[1].tsEnd, 3.9);
  EXPECT_EQ(pieces[1].words, (std::vector<Word>{{"you", 3.1, 3.5}, {"too", 3.6, 3.9}}));
}

TEST(AssignSpeakers, LabelsTimedSegmentsAndLeavesTheRest) {
  const auto list = turns({{"A", 0, 5}, {"B", 5, 10}});
  const std::vector<Segment> input = {
      segment("seg_timed", 4, 9),
      segment("seg_untimed", std::nullopt, std::nullopt, std::nullopt, "Kept"),
      segment("seg_empty_span", 3, 3, std::nullopt, "Kept"),
      segment("seg_reversed", 6, 2),
      segment("seg_in_pause", 12, 13),
      segment("seg_words", 0, 10, std::vector<Word>{{"hi", 1, 2}, {"yo", 6, 7}}),
  };
  const auto result = assignSpeakers(input, list);
  ASSERT_EQ(result.size(), 7u);
  EXPECT_EQ(result[0].id.rawValue(), "seg_timed");
  EXPECT_EQ(result[0].speaker, "B");
  EXPECT_EQ(result[0].text, "original text");
  EXPECT_EQ(result[1], input[1]);
  EXPECT_EQ(result[2], input[2]);
  EXPECT_EQ(result[3], input[3]);
  EXPECT_EQ(result[4].speaker, "B");
  EXPECT_EQ(result[5].speaker, "A");
  EXPECT_EQ(result[5].text, "hi");
  EXPECT_EQ(result[6].speaker, "B");
}

TEST(AssignSpeakers, WithoutTurnsReturnsTheInputAndEmptyInputStaysEmpty) {
  const std::vector<Segment> input = {segment("seg_a", 0, 1, std::vector<Word>{{"a", 0, 1}}, "Someone")};
  EXPECT_EQ(assignSpeakers(input, {}), input);
  EXPECT_TRUE(assignSpeakers({}, turns({{"A", 0, 1}})).empty());
}

TEST(AssignSpeakers, OneSpeakerSegmentWithWordsIsRebuiltFromItsWords) {
  const std::vector<Word> words = {{"good", 1.2, 1.5}, {"morning", 1.6, 2.2}};
  const auto result = assignSpeakers({segment("seg_keep", 0, 5, words)}, turns({{"A", 0, 5}}));
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NE(result[0].id.rawValue(), "seg_keep");
  EXPECT_EQ(result[0].text, "good morning");
  EXPECT_EQ(result[0].tsStart, 1.2);
  EXPECT_EQ(result[0].tsEnd, 2.2);
}

TEST(SpeakerCount, CountsDistinctExactLabels) {
  const auto labelled = [](std::optional<std::string> speaker) {
    return segment("seg", 0, 1, std::nullopt, std::move(speaker));
  };
  EXPECT_EQ(speakerCount({labelled("A"), labelled("A"), labelled(std::nullopt), labelled("B")}), 2);
  EXPECT_EQ(speakerCount({labelled(""), labelled("a"), labelled("A"), labelled("A ")}), 4);
  EXPECT_EQ(speakerCount({}), 0);
}

}  // namespace
}  // namespace tessary
