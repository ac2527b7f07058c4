#include <gtest/gtest.h>

#include "SpeakerTestSupport.h"
#include "Storage/IndexDatabase/Sqlite.h"

namespace tessary::speakers::testing {
namespace {

using Labels = std::vector<std::optional<std::string>>;

struct NumberingCase {
  const char* name;
  std::vector<std::pair<std::optional<std::string>, std::optional<double>>> lines;  // label, start
  Labels expected;                                                                  // by start
  std::vector<std::optional<double>> expectedStarts;
};

TEST(NumberSpeakersTest, SortsFillsGapsAndNumbersByFirstAppearance) {
  const NumberingCase cases[] = {
      {"labels B, none, A, B at 5, 6, 1, 9",
       {{"B", 5.0}, {std::nullopt, 6.0}, {"A", 1.0}, {"B", 9.0}},
       {"Speaker 1", "Speaker 2", "Speaker 2", "Speaker 2"},
       {1.0, 5.0, 6.0, 9.0}},
      {"an unlabelled first line takes the first label",
       {{std::nullopt, 0.0}, {"X", 1.0}, {"Y", 2.0}},
       {"Speaker 1", "Speaker 1", "Speaker 2"},
       {0.0, 1.0, 2.0}},
      {"untimed lines sort first and keep their order",
       {{"Z", 3.0}, {"U", std::nullopt}, {"V", std::nullopt}},
       {"Speaker 1", "Speaker 2", "Speaker 3"},
       {std::nullopt, std::nullopt, 3.0}},
      {"no labels at all stay unlabelled",
       {{std::nullopt, 2.0}, {std::nullopt, 1.0}},
       {std::nullopt, std::nullopt},
       {1.0, 2.0}},
  };
  for (const NumberingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> segments;
    for (const auto& [label, start] : c.lines) {
      segments.push_back(
          SpeakerLibraryTest::line(label, start, std::nullopt, "t" + std::to_string(segments.size())));
    }
    const auto numbered = SpeakerOperations::numberSpeakers(segments);
    ASSERT_EQ(numbered.size(), segments.size());
    for (std::size_t i = 0; i < numbered.size(); ++i) {
      EXPECT_EQ(numbered[i].speaker, c.expected[i]) << i;
      EXPECT_EQ(numbered[i].tsStart, c.expectedStarts[i]) << i;
      EXPECT_EQ(numbered[i].idx, static_cast<std::int64_t>(i));
    }
  }
}

using SpeakerTranscriptTest = SpeakerLibraryTest;

TEST_F(SpeakerTranscriptTest, LoadingGivesTheLinesAndASnapshotOrSaysTheRecordingIsGone) {
  const DocumentID empty = addRecording({});
  const LoadedTranscript none = operations().loadSpeakerTranscript(empty);
  EXPECT_TRUE(none.segments.empty());
  EXPECT_EQ(none.snapshot.documentID, empty);

  const DocumentID spoken = addRecording({line("A", 0.0, 1.0, "hello"), line("B", 1.0, 2.0, "there")});
  const LoadedTranscript loaded = operations().loadSpeakerTranscript(spoken);
  ASSERT_EQ(loaded.segments.size(), 2u);
  EXPECT_EQ(loaded.segments[1].text, "there");

  try {
    operations().loadSpeakerTranscript(DocumentID("doc_missing"));
    ADD_FAILURE() << "a missing recording loaded";
  } catch (const SpeakerCorrectionFailure& failure) {
    EXPECT_EQ(failure,
              SpeakerCorrectionFailure::transcriptUnreadable("this recording is no longer in the vault"));
  }
}

TEST_F(SpeakerTranscriptTest, AWriteLandsOnlyOnTheTranscriptThatWasLoaded) {
  const DocumentID id = addRecording({line("A", 0.0, 1.0, "hello"), line("B", 1.0, 2.0, "there")});
  LoadedTranscript loaded = operations().loadSpeakerTranscript(id);
  loaded.segments[0].speaker = "Ada";
  EXPECT_EQ(operations().replaceSpeakerTranscript(loaded.segments, id, loaded.snapshot), std::nullopt);
  EXPECT_EQ(speakersOf(id), (Labels{"Ada", "B"}));
  EXPECT_EQ(indexer_->indexed, std::vector<std::string>{id.rawValue()});

  // The user edits the transcript while an operation computes: the operation loses.
  const LoadedTranscript stale = operations().loadSpeakerTranscript(id);
  std::vector<Segment> edit = stale.segments;
  edit[1].text = "there, edited";
  database_->replaceSegments(id, edit);
  std::vector<Segment> late = stale.segments;
  late[1].speaker = "Bo";
  EXPECT_EQ(operations().replaceSpeakerTranscript(late, id, stale.snapshot),
            SpeakerCorrectionFailure::superseded());
  EXPECT_EQ(linesOf(id)[1].text, "there, edited");
  EXPECT_EQ(speakersOf(id), (Labels{"Ada", "B"}));

  // The recording is deleted meanwhile.
  const LoadedTranscript beforeDelete = operations().loadSpeakerTranscript(id);
  database_->deleteDocument(id);
  EXPECT_EQ(operations().replaceSpeakerTranscript(beforeDelete.segments, id, beforeDelete.snapshot),
            SpeakerCorrectionFailure::transcriptUnreadable("this recording is no longer in the vault"));
  EXPECT_EQ(indexer_->indexed.size(), 1u);  // nothing is indexed after a refusal
}

TEST_F(SpeakerTranscriptTest, TheStoredSpeakerCountFallsBackWhenTheIndexCannotBeRead) {
  const DocumentID id = addRecording(
      {line("A", 0.0, 1.0), line("B", 1.0, 2.0), line("A", 2.0, 3.0), line(std::nullopt, 3.0, 4.0)});
  EXPECT_EQ(operations().storedSpeakerCount(id, 9), 2);
  auto raw = sqlite::Connection::open((folder_.path() / "index" / "tessary.sqlite").string());
  raw.executeScript("DROP TABLE segments;");
  EXPECT_EQ(operations().storedSpeakerCount(id, 9), 9);
}

}  // namespace
}  // namespace tessary::speakers::testing
