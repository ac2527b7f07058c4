#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"

#include "App/DocumentOperations/Wiring.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class SpeakerVerbs : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    const DocumentID id("doc_s");
    services.documentStore()->writeTranscript(
        Document{id, DocumentKind::meeting, CaptureSource::live, "Sync", {}, 6.0, Date{}, Date{}, "", std::nullopt,
                 std::nullopt, std::nullopt},
        "body",
        {Segment{SegmentID::make(), id, 0, SegmentSource::transcript, "Speaker 1", 0.0, 3.0, "Hello.", {}},
         Segment{SegmentID::make(), id, 1, SegmentSource::transcript, "Speaker 2", 3.0, 6.0, "Hi.", {}}});
  }
  SpeakerOperationsFactory make = [] {
    return std::make_shared<SpeakerOperations>(docops::withDocumentOperations(SpeakerServices{}));
  };
};

TEST_F(SpeakerVerbs, RenameSpeakerPersistsTheNewLabel) {
  OutputCapture capture;
  runRenameSpeakerVerb(std::string("doc_s, Speaker 2 ,Oswin"), make);
  EXPECT_EQ(capture.out(),
            "Renamed 1 segment(s): \"Speaker 2\" → \"Oswin\"\nSpeakers now: [Oswin, Speaker 1]\n"
            "✓ PASS — rename persisted.\n");
}

TEST_F(SpeakerVerbs, RenameRequestsThatAreRefused) {
  for (const Value& request : {Value(), Value("doc_s,Speaker 1"), Value("doc_s,,Oswin"), Value("../x,a,b")}) {
    OutputCapture capture;
    runRenameSpeakerVerb(request, make);
    EXPECT_EQ(capture.err(), "Usage: --rename-speaker \"<docID>,<old>,<new>\"\n") << request.value_or("<none>");
    EXPECT_EQ(capture.out(), "");
  }
}

TEST_F(SpeakerVerbs, VoiceprintsAndUsageLines) {
  OutputCapture capture;
  runVoiceprintsVerb(make);
  EXPECT_EQ(capture.out(), "Enrolled voiceprints (0):\n");

  struct Case {
    std::function<void()> run;
    const char* err;
  };
  const Case cases[] = {
      {[&] { runEnrollVerb(std::string("doc_s"), std::nullopt, std::string("Oswin"), make); },
       "usage: --enroll <docID> --speaker-to \"Speaker 1\" --name \"Oswin\"\n"},
      {[&] { runEnrollVerb(std::string("../x"), std::string("Speaker 1"), std::string("Oswin"), make); },
       "usage: --enroll <docID> --speaker-to \"Speaker 1\" --name \"Oswin\"\n"},
      {[&] { runIdentifyKnownVerb(std::string("a/b"), make); }, "usage: --identify-known <docID>\n"},
      {[&] { runDiarTurnsVerb(std::string(""), std::nullopt, std::nullopt, make); },
       "usage: --diar-turns <docID> [--count N] [--from-sec S]\n"},
  };
  for (const auto& c : cases) {
    OutputCapture usage;
    c.run();
    EXPECT_EQ(usage.err(), c.err);
    EXPECT_EQ(usage.out(), "");
  }
}

TEST_F(SpeakerVerbs, WithoutSavedAudioNothingIsLearnedOrFound) {
  OutputCapture enroll;
  runEnrollVerb(std::string("doc_s"), std::string("Speaker 1"), std::string("Oswin"), make);
  EXPECT_EQ(enroll.out(), "… couldn't enroll (no audio / too little of that speaker / models missing).\n");
  OutputCapture turns;
  runDiarTurnsVerb(std::string("doc_s"), 2, 60, make);
  EXPECT_EQ(turns.out(), "Raw diarizer turns (pinned 2): 0 total, distinct speakers 0\n");
  OutputCapture identify;
  runIdentifyKnownVerb(std::string("doc_s"), make);
  EXPECT_EQ(identify.out(), "Renamed 0 speaker(s) to enrolled people.\n… no matches\n");
}

}  // namespace
}  // namespace tessary::headless::testing

#include "App/DiagnosticCommands/Verbs/ReassignVerb.h"

namespace tessary::headless::testing {
namespace {

TEST(WholeDouble, TheWholeTextMustBeANumber) {
  EXPECT_EQ(wholeDouble(std::string("12")), 12.0);
  EXPECT_EQ(wholeDouble(std::string("-1.5")), -1.5);
  EXPECT_EQ(wholeDouble(std::string("1e3")), 1000.0);
  for (const char* bad : {"", " 1", "1 ", "1,5", "x", "1s"}) EXPECT_FALSE(wholeDouble(std::string(bad))) << bad;
  EXPECT_FALSE(wholeDouble(std::nullopt));
}

TEST_F(SpeakerVerbs, ReassignRelabelsTheLinesOfTheRange) {
  OutputCapture capture;
  runReassignVerb(std::string("doc_s"), std::string("3"), std::string("6.5"), std::string("Speaker 1"), make);
  EXPECT_EQ(capture.out(), "Reassigned 1 segment(s) in [3.0s,6.5s] → Speaker 1\n✓ PASS\n");
  OutputCapture none;
  runReassignVerb(std::string("doc_s"), std::string("100"), std::string("200"), std::string("Speaker 1"), make);
  EXPECT_EQ(none.out(), "Reassigned 0 segment(s) in [100.0s,200.0s] → Speaker 1\n… no change\n");
  OutputCapture usage;
  runReassignVerb(std::string("../s"), std::string("1"), std::string("2"), std::string("A"), make);
  runReassignVerb(std::string("doc_s"), std::string(" 1"), std::string("2"), std::string("A"), make);
  EXPECT_EQ(usage.err(), std::string("usage: --reassign <docID> --from-sec S --to-sec E --speaker-to \"Speaker 2\"\n") +
                             "usage: --reassign <docID> --from-sec S --to-sec E --speaker-to \"Speaker 2\"\n");
}

}  // namespace
}  // namespace tessary::headless::testing
