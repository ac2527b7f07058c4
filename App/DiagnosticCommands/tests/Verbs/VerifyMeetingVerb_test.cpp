#include "App/DiagnosticCommands/Verbs/VerifyMeetingVerb.h"

#include <regex>

#include "Core/Base/TessaryError.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

using VerifyMeetingVerb = VerbFixture;

std::string maskedElapsed(const std::string& text) {
  return std::regex_replace(text, std::regex("elapsed:      [0-9.]+ s"), "elapsed:      <t> s");
}

Segment line(const std::string& text, std::optional<double> end) {
  return Segment{SegmentID::make(), DocumentID("doc_x"), 0, SegmentSource::transcript, std::nullopt, std::nullopt, end,
                 text, std::nullopt};
}

TEST_F(VerifyMeetingVerb, FeedsTheWholeFileAtOnceAndReportsTheSpanReached) {
  const auto file = writeText("call.wav", "stands in for audio");
  services.decodeFile = [](const std::filesystem::path&) {
    PCMBuffer buffer;
    buffer.samples.assign(8961, 0.25f);
    return buffer;
  };
  std::vector<PCMChunk> fed;
  const auto transcribe = [&](ChunkStream chunks, const DocumentID& id) {
    EXPECT_TRUE(id.rawValue().starts_with("doc_"));
    while (auto chunk = chunks->next()) fed.push_back(*chunk);
    auto segments = Channel<Segment>::make();
    segments->send(line("Héllo 👋🏽", 0.3));
    segments->send(line("no end time", std::nullopt));
    segments->finish();
    return segments;
  };
  OutputCapture capture;
  runVerifyMeetingVerb({"tessary", "--verify-meeting", file.string()}, services, transcribe);
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_EQ(fed[0].samples.size(), 8960u);
  EXPECT_EQ(fed[1].samples.size(), 1u);
  EXPECT_DOUBLE_EQ(fed[1].timestamp, 0.56);
  EXPECT_EQ(fed[1].source, ChunkSource::others);
  EXPECT_EQ(capture.err(), "▸ Decoding call.wav…\n"
                           "  0.0 min of audio — feeding through the meeting transcriber as an 'Others' stream…\n");
  EXPECT_EQ(maskedElapsed(capture.out()),
            "\n--- verify-meeting ---\naudio:        0.0 min (1 s)\nsegments:     2\nchars:        18\n"
            "span reached: 0 s  (53.6% of file — want ~full, NOT ~25%)\nelapsed:      <t> s\n--- end ---\n");
}

TEST_F(VerifyMeetingVerb, ReportsWhatCameBeforeAFailureAndRefusesBadFiles) {
  const auto file = writeText("call.wav", "stands in for audio");
  services.decodeFile = [](const std::filesystem::path&) { return PCMBuffer{}; };
  const auto failing = [](ChunkStream, const DocumentID&) {
    auto segments = Channel<Segment>::make();
    segments->send(line("one", 2.0));
    segments->finish(std::make_exception_ptr(std::runtime_error("The engine stalled.")));
    return segments;
  };
  {
    OutputCapture capture;
    runVerifyMeetingVerb({"tessary", "--verify-meeting", file.string()}, services, failing);
    EXPECT_TRUE(capture.err().ends_with("✗ stream errored (stall guard fired?): The engine stalled.\n")) << capture.err();
    EXPECT_EQ(maskedElapsed(capture.out()),
              "\n--- verify-meeting ---\naudio:        0.0 min (0 s)\nsegments:     1\nchars:        3\n"
              "span reached: 2 s  (0.0% of file — want ~full, NOT ~25%)\nelapsed:      <t> s\n--- end ---\n");
  }
  services.decodeFile = [](const std::filesystem::path&) -> PCMBuffer { throw std::runtime_error("Not audio."); };
  OutputCapture capture;
  runVerifyMeetingVerb({"tessary", "--verify-meeting", file.string()}, services, failing);
  runVerifyMeetingVerb({"tessary", "--verify-meeting"}, services, failing);
  runVerifyMeetingVerb({"tessary", "--verify-meeting", (root / "gone.wav").string()}, services, failing);
  EXPECT_EQ(capture.err(), "▸ Decoding call.wav…\n✗ decode failed: Not audio.\n"
                           "usage: Tessary --verify-meeting <audiofile>\n"
                           "file not found: " + (root / "gone.wav").string() + "\n");
  EXPECT_EQ(capture.out(), "");
}

}  // namespace
}  // namespace tessary::headless::testing
