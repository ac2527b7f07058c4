#include "App/DiagnosticCommands/Verbs/VerifyReplayVerb.h"

#include <fstream>

#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/Wav/WavFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

// Plays to the test sound server's null sink; each started case waits one
// real second, as the verb does.
class VerifyReplayVerb : public VerbFixture {
 protected:
  void storeTranscript(const std::string& id, std::vector<Segment> segments) {
    for (auto& segment : segments) segment.documentID = DocumentID(id);
    services.documentStore()->writeTranscript(
        Document{DocumentID(id), DocumentKind::meeting, CaptureSource::live, "Replay", {}, 3.0, Date{}, Date{}, "",
                 std::nullopt, std::nullopt, std::nullopt},
        "body", segments);
  }
  std::filesystem::path recordingPath(const std::string& id) {
    return shell::appSupportDirectory() / "audio" / (id + ".wav");
  }
  void writeRecording(const std::string& id, double seconds) {
    std::filesystem::create_directories(shell::appSupportDirectory() / "audio");
    capture::WavWriter writer(recordingPath(id), 16000);
    writer.write(std::vector<float>(static_cast<std::size_t>(seconds * 16000), 0.1f));
    writer.finish();
  }
  static Segment line(std::int64_t idx, std::optional<double> start, std::optional<double> end, std::string text) {
    return Segment{SegmentID::make(), DocumentID("x"), idx, SegmentSource::transcript, std::nullopt, start, end,
                   std::move(text), {}};
  }
};

TEST_F(VerifyReplayVerb, ReportsWhyNoLineCanBeReplayed) {
  const std::string noDocument = "No document with replayable audio found (record or import one first).\n";
  storeTranscript("doc_unrecorded", {line(0, 0.0, 1.0, "Hello.")});
  writeRecording("doc_silent", 1);
  struct Case {
    Value id;
    std::string err;
  };
  const Case cases[] = {
      {std::nullopt, noDocument},                   // nothing recorded that the index lists
      {std::string("doc_unrecorded"), noDocument},  // segments, but no recording
      {std::string("doc_unknown"), noDocument},
      {std::string("../doc_silent"), noDocument},
      {std::string("doc_silent"), "No segments for doc_silent.\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runVerifyReplayVerb(c.id, services);
    EXPECT_EQ(capture.out(), "") << c.id.value_or("(none)");
    EXPECT_EQ(capture.err(), c.err) << c.id.value_or("(none)");
  }
}

TEST_F(VerifyReplayVerb, PlaysTheFirstTimedLineAndReportsTheOutcome) {
  const std::string longText(75, 'a');
  storeTranscript("doc_a_long", {line(0, std::nullopt, std::nullopt, "é" + longText)});
  storeTranscript("doc_b_normal", {line(0, std::nullopt, std::nullopt, "Untimed."), line(1, 65.4, 68.0, "We ship."),
                                   line(2, 70.0, 71.0, "Later.")});
  storeTranscript("doc_c_short", {line(0, 0.0, 0.2, "Quick.")});
  storeTranscript("doc_d_broken", {line(0, 0.0, 1.0, "Broken.")});
  writeRecording("doc_a_long", 3);
  writeRecording("doc_b_normal", 70);
  writeRecording("doc_c_short", 0.3);
  std::ofstream(recordingPath("doc_d_broken")) << "not a wave file";

  const std::string pass = "✓ PASS — source audio replays from the line's timestamp.\n";
  struct Case {
    Value id;
    std::string line;
    std::string playback;
  };
  const Case cases[] = {
      // Untimed only: the first line from 0:00, cut to 70 characters.
      {std::nullopt, "[0:00] é" + longText.substr(0, 69), "started=true, still-playing-after-1s=true\n" + pass},
      {std::string("doc_b_normal"), "[1:05] We ship.", "started=true, still-playing-after-1s=true\n" + pass},
      // Over within the second: still a pass.
      {std::string("doc_c_short"), "[0:00] Quick.", "started=true, still-playing-after-1s=false\n" + pass},
      {std::string("doc_d_broken"), "[0:00] Broken.",
       "started=false, still-playing-after-1s=false\n✗ FAIL — playback did not start.\n"},
  };
  for (const auto& c : cases) {
    const std::string id = c.id.value_or("doc_a_long");
    OutputCapture capture;
    runVerifyReplayVerb(c.id, services);
    EXPECT_EQ(capture.out(), "Document : " + id + "\nClip     : " + recordingPath(id).string() + "\nLine     : " +
                                 c.line + "\nPlayback : " + c.playback)
        << id;
    EXPECT_EQ(capture.err(), "") << id;
  }
}

}  // namespace
}  // namespace tessary::headless::testing
