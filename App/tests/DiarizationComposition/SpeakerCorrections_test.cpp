#include <gtest/gtest.h>

#include "SpeakerTestSupport.h"

namespace tessary::speakers::testing {
namespace {

using Labels = std::vector<std::optional<std::string>>;

class SpeakerCorrectionsTest : public SpeakerLibraryTest {
 protected:
  // Lines at 0-2, 2-4, 4-6 (Speaker 1, Speaker 2, Speaker 1), an unlabelled
  // 6-7, one without an end at 8 and one without a start.
  DocumentID meeting() {
    return addRecording({line("Speaker 1", 0.0, 2.0), line("Speaker 2", 2.0, 4.0),
                         line("Speaker 1", 4.0, 6.0), line(std::nullopt, 6.0, 7.0),
                         line("Speaker 2", 8.0, std::nullopt),
                         line("Speaker 2", std::nullopt, std::nullopt)});
  }
};

TEST_F(SpeakerCorrectionsTest, ReassigningGivesEveryLineThatOverlapsTheWindowTheName) {
  struct Case {
    const char* name;
    double start, end;
    SpeakerMutation expected;
    Labels after;
  };
  const Case cases[] = {
      {"the window of one line touches its neighbours only at the edges",
       2.0,
       4.0,
       SpeakerMutation::committed(1),
       {"Speaker 1", " Ada", "Speaker 1", std::nullopt, "Speaker 2", "Speaker 2"}},
      {"a window across lines changes all it overlaps, unlabelled ones included",
       3.0,
       6.5,
       SpeakerMutation::committed(3),
       {"Speaker 1", " Ada", " Ada", " Ada", "Speaker 2", "Speaker 2"}},
      {"a line without an end counts as the instant of its start",
       7.5,
       8.5,
       SpeakerMutation::committed(1),
       {"Speaker 1", "Speaker 2", "Speaker 1", std::nullopt, " Ada", "Speaker 2"}},
      {"a window in a pause changes nothing",
       7.0,
       8.0,
       SpeakerMutation::noChange("Those lines are already Ada."),
       {"Speaker 1", "Speaker 2", "Speaker 1", std::nullopt, "Speaker 2", "Speaker 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentID id = meeting();
    const auto before = linesOf(id);
    EXPECT_EQ(operations().reassignLines(id, "  Ada\n", c.start, c.end), c.expected);
    Labels expected = c.after;
    for (auto& label : expected) {
      if (label == " Ada") label = "Ada";  // the trimmed name
    }
    EXPECT_EQ(speakersOf(id), expected);
    // Only speakers change: ids, times, text and order stay.
    const auto after = linesOf(id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].id, before[i].id);
      EXPECT_EQ(after[i].tsStart, before[i].tsStart);
      EXPECT_EQ(after[i].text, before[i].text);
      EXPECT_EQ(after[i].idx, before[i].idx);
    }
  }
}

TEST_F(SpeakerCorrectionsTest, ReassigningAnswersWhyNothingWasWritten) {
  const DocumentID id = meeting();
  EXPECT_EQ(operations().reassignLines(id, " \n ", 0, 10),
            SpeakerMutation::noChange("A line needs a speaker name."));
  EXPECT_EQ(operations().reassignLines(addRecording({}), "Ada", 0, 10),
            SpeakerMutation::noChange("There is no transcript to correct yet."));
  EXPECT_EQ(operations().reassignLines(DocumentID("doc_gone"), "Ada", 0, 10),
            SpeakerMutation::failed(
                SpeakerCorrectionFailure::transcriptUnreadable("this recording is no longer in the vault")));
  ASSERT_EQ(operations().reassignLines(id, "Speaker 1", 0.5, 1.5),
            SpeakerMutation::noChange("Those lines are already Speaker 1."));
  EXPECT_TRUE(indexer_->indexed.empty());
}

TEST_F(SpeakerCorrectionsTest, RenamingRelabelsOneSpeakerExactly) {
  const DocumentID id = meeting();
  const SpeakerRenameResult result = operations().renameSpeaker(id, "Speaker 2", " Bo ", false);
  EXPECT_EQ(result, (SpeakerRenameResult{SpeakerMutation::committed(3), false,
                                         VoiceEnrolment::skipped("Learning this voice wasn’t requested.")}));
  EXPECT_EQ(speakersOf(id), (Labels{"Speaker 1", "Bo", "Speaker 1", std::nullopt, "Bo", "Bo"}));
  EXPECT_EQ(indexer_->indexed, std::vector<std::string>{id.rawValue()});

  // The current label is compared exactly.
  const SpeakerRenameResult lower = operations().renameSpeaker(id, "speaker 1", "Bo", true);
  EXPECT_EQ(lower.transcript, SpeakerMutation::noChange("No lines here are labelled speaker 1."));
  EXPECT_TRUE(lower.merged);  // "Bo" is already a speaker here
  EXPECT_EQ(lower.voice, VoiceEnrolment::skipped("The transcript was not changed, so no voice was learned."));
}

TEST_F(SpeakerCorrectionsTest, RenamingToAnotherSpeakersNameMergesThemAndLearnsNoVoice) {
  const DocumentID id =
      addRecording({line("Ada", 0.0, 2.0), line("Speaker 2", 2.0, 4.0), line("Ada", 4.0, 6.0)});
  writeAudio(id, constantAudio({{0.2f, 6.0}}));
  const SpeakerRenameResult result = operations().renameSpeaker(id, "Speaker 2", "Ada", true);
  EXPECT_EQ(
      result,
      (SpeakerRenameResult{
          SpeakerMutation::committed(1), true,
          VoiceEnrolment::skipped("Merged speakers aren’t learned: that audio holds more than one voice.")}));
  EXPECT_EQ(speakersOf(id), (Labels{"Ada", "Ada", "Ada"}));
  EXPECT_FALSE(std::filesystem::exists(support_ / "voiceprints.json"));
  EXPECT_TRUE(backend_->embeddedLengths.empty());
}

TEST_F(SpeakerCorrectionsTest, RenamingThatCannotStartLoadsNothing) {
  const DocumentID id = meeting();
  const auto unchanged = [](SpeakerMutation transcript, bool merged = false) {
    return SpeakerRenameResult{
        std::move(transcript), merged,
        VoiceEnrolment::skipped("The transcript was not changed, so no voice was learned.")};
  };
  EXPECT_EQ(operations().renameSpeaker(DocumentID("doc_gone"), "Speaker 1", "Speaker 1", true),
            unchanged(SpeakerMutation::noChange("That is already this speaker’s name.")));
  EXPECT_EQ(operations().renameSpeaker(DocumentID("doc_gone"), "Speaker 1", "  ", true),
            unchanged(SpeakerMutation::noChange("That is already this speaker’s name.")));
  EXPECT_EQ(operations().renameSpeaker(addRecording({}), "Speaker 1", "Ada", true),
            unchanged(SpeakerMutation::noChange("There is no transcript to rename yet.")));
  EXPECT_EQ(operations().renameSpeaker(DocumentID("doc_gone"), "Speaker 1", "Ada", true),
            unchanged(SpeakerMutation::failed(
                SpeakerCorrectionFailure::transcriptUnreadable("this recording is no longer in the vault"))));
  EXPECT_EQ(speakersOf(id)[0], "Speaker 1");
}

TEST_F(SpeakerCorrectionsTest, ARenameWhoseVoiceCannotBeLearnedStaysCommitted) {
  const DocumentID id = meeting();  // no saved audio
  const SpeakerRenameResult result = operations().renameSpeaker(id, "Speaker 1", "Cy", true);
  EXPECT_EQ(result.transcript, SpeakerMutation::committed(2));
  EXPECT_FALSE(result.merged);
  EXPECT_EQ(result.voice,
            VoiceEnrolment::failed("This recording has no saved audio, so Cy’s voice couldn’t be learned."));
  EXPECT_EQ(speakersOf(id)[0], "Cy");
}

TEST_F(SpeakerCorrectionsTest, ARenameLearnsTheRenamedSpeakersVoice) {
  const DocumentID id =
      addRecording({line("Speaker 1", 0.0, 1.5), line("Speaker 2", 1.5, 3.0), line("Speaker 1", 3.0, 4.0)});
  writeAudio(id, constantAudio({{0.1f, 1.5}, {0.5f, 1.5}, {0.1f, 1.0}}));
  const SpeakerRenameResult result = operations().renameSpeaker(id, "Speaker 1", "Ada", true);
  EXPECT_EQ(result, (SpeakerRenameResult{SpeakerMutation::committed(2), false, VoiceEnrolment::learned()}));
  const auto voices = operations().voiceprints().readProfiles();
  ASSERT_TRUE(voices && voices->size() == 1);
  EXPECT_EQ((*voices)[0].name, "Ada");
  EXPECT_EQ(backend_->embeddedLengths, std::vector<std::size_t>{40000});  // 2.5 s of Speaker 1, not Speaker 2
  EXPECT_NEAR((*voices)[0].embedding[1], std::sin(0.1), 1e-3);
}

}  // namespace
}  // namespace tessary::speakers::testing
