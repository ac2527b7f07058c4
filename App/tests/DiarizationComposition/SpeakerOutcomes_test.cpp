#include "App/DiarizationComposition/SpeakerOutcomes.h"

#include <gtest/gtest.h>

#include "App/DiarizationComposition/SpeakerOperationWrapper.h"
#include "SpeakerTestSupport.h"

namespace tessary {
namespace {

struct MessageCase {
  SpeakerCorrectionFailure failure;
  const char* message;
};

TEST(SpeakerCorrectionFailureTest, EveryCaseHasItsSentenceAndNeverShowsTheDetail) {
  const MessageCase cases[] = {
      {SpeakerCorrectionFailure::busy("Splitting the meeting’s speakers"),
       "Splitting the meeting’s speakers is still running. Try again once it finishes."},
      {SpeakerCorrectionFailure::busy("  summarising "),
       "  summarising  is still running. Try again once it finishes."},
      {SpeakerCorrectionFailure::transcriptUnreadable("disk on fire"),
       "Couldn’t read this transcript, so nothing was changed."},
      {SpeakerCorrectionFailure::writeFailed("disk full"),
       "Couldn’t save the change. The transcript is unchanged."},
      {SpeakerCorrectionFailure::audioUnavailable("gone"),
       "This recording’s audio isn’t available, so speakers can’t be worked out from it."},
      {SpeakerCorrectionFailure::diarizerFailed("model missing"),
       "Couldn’t tell the speakers apart. The transcript is unchanged."},
      {SpeakerCorrectionFailure::transcriptionFailed("engine stopped"),
       "Couldn’t re-transcribe part of this recording, so nothing was changed."},
      {SpeakerCorrectionFailure::superseded(),
       "This transcript changed while the correction was running, so nothing was changed."},
      {SpeakerCorrectionFailure::vocabularyUnreadable(),
       "Your vocabulary file couldn’t be read, so this wasn’t re-transcribed — doing so would have dropped "
       "your "
       "custom terms. The transcript is unchanged."},
      {SpeakerCorrectionFailure::othersChannelUnavailable(),
       "This meeting was recorded before its microphone and remote audio were kept apart, so its speakers "
       "can’t "
       "be re-split."},
      {SpeakerCorrectionFailure::enrolledVoicesUnreadable(),
       "Your enrolled voices couldn’t be read, so no one was matched. The transcript is unchanged."},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(c.failure.message(), c.message);
}

TEST(SpeakerCorrectionFailureTest, DetailsTakePartInEqualityButNotInTheSentence) {
  const auto a = SpeakerCorrectionFailure::transcriptUnreadable("first");
  const auto b = SpeakerCorrectionFailure::transcriptUnreadable("second");
  EXPECT_EQ(a.message(), b.message());
  EXPECT_NE(a, b);
  EXPECT_EQ(a, SpeakerCorrectionFailure::transcriptUnreadable("first"));
  EXPECT_NE(SpeakerCorrectionFailure::writeFailed("x"), SpeakerCorrectionFailure::diarizerFailed("x"));
}

TEST(SpeakerOutcomeValuesTest, CommittedCountsCompareWithTheRequestedCount) {
  EXPECT_NE(DiarizationOutcome::committed(3, std::nullopt), DiarizationOutcome::committed(3, 3));
  EXPECT_EQ(DiarizationOutcome::committed(3, 3), DiarizationOutcome::committed(3, 3));
  EXPECT_NE(DiarizationOutcome::committed(2, 3), DiarizationOutcome::committed(3, 3));
  EXPECT_NE(SpeakerMutation::committed(1), SpeakerMutation::committed(2));
  EXPECT_NE(VoiceEnrolment::skipped("a"), VoiceEnrolment::failed("a"));
}

TEST(SpeakerOutcomeValuesTest, KeptNotesAreSaidOnlyForCommittedSplitsThatKeptSome) {
  EXPECT_EQ(DiarizationOutcome::committed(2, std::nullopt).keptLinesSentence(), std::nullopt);
  EXPECT_EQ(DiarizationOutcome::committed(2, std::nullopt, 1).keptLinesSentence(),
            "1 line of your notes was kept as it was.");
  EXPECT_EQ(DiarizationOutcome::committed(2, std::nullopt, 3).keptLinesSentence(),
            "3 lines of your notes were kept as they were.");
  EXPECT_EQ(DiarizationOutcome::noChange("x").keptLinesSentence(), std::nullopt);
}

TEST(BusyOutcomeTest, EachOperationAnswersItsReadyMadeRefusal) {
  const auto busy = SpeakerCorrectionFailure::busy("Summarising");
  EXPECT_EQ(busy_outcome::diarization(busy), DiarizationOutcome::failed(busy));
  EXPECT_EQ(busy_outcome::mutation(busy), SpeakerMutation::failed(busy));
  EXPECT_EQ(busy_outcome::identification(busy), (VoiceIdentification{SpeakerMutation::failed(busy), {}}));
  const SpeakerRenameResult rename = busy_outcome::rename(busy);
  EXPECT_EQ(rename.transcript, SpeakerMutation::failed(busy));
  EXPECT_FALSE(rename.merged);
  EXPECT_EQ(rename.voice,
            VoiceEnrolment::skipped("The transcript was not changed, so no voice was learned."));
}

TEST(BusyOutcomeTest, TheWrapperRunsTheBodyOnlyWhenTheRecordingIsFree) {
  speakers::testing::FakeGuard guard;
  const DocumentID free("doc_free");
  const DocumentID held("doc_held");
  const DocumentID heldUnnamed("doc_unnamed");
  guard.busy = {{held.rawValue(), "Summarising"}, {heldUnnamed.rawValue(), ""}};

  int runs = 0;
  const std::function<SpeakerRenameResult()> rename = [&] {
    ++runs;
    return SpeakerRenameResult{SpeakerMutation::committed(1), false, VoiceEnrolment::learned()};
  };
  EXPECT_EQ(speakers::withSpeakersOperation<SpeakerRenameResult>(guard, free, "Renaming a speaker",
                                                                 &busy_outcome::rename, rename)
                .transcript,
            SpeakerMutation::committed(1));
  EXPECT_EQ(speakers::withSpeakersOperation<SpeakerRenameResult>(guard, held, "Renaming a speaker",
                                                                 &busy_outcome::rename, rename),
            busy_outcome::rename(SpeakerCorrectionFailure::busy("Summarising")));
  EXPECT_EQ(runs, 1);

  const std::function<DiarizationOutcome()> identify = [&] { return DiarizationOutcome::committed(2, 2); };
  EXPECT_EQ(
      speakers::withSpeakersOperationForDiarization(guard, heldUnnamed, "Identifying speakers", identify),
      DiarizationOutcome::failed(SpeakerCorrectionFailure::busy("Identifying speakers")));
  EXPECT_EQ(guard.statuses.back(), "Identifying speakers");
}

}  // namespace
}  // namespace tessary
