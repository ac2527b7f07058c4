#include "App/DiagnosticCommands/Verbs/MicVerbs.h"

#include <regex>

#include "App/DiagnosticCommands/Support/VerbHelpers.h"
#include "Capture/Live/MeetingCapturing.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

// Delivers its chunks at start; fails to start when told to.
class ScriptedMicrophone final : public AudioCaptureBackend {
 public:
  std::vector<std::vector<float>> chunks;
  bool refuses = false;
  void start(CaptureSource, PCMSink sink) override {
    if (refuses) throw std::runtime_error("No input device.");
    for (const auto& samples : chunks) sink(PCMChunk{samples, AudioFormat::pcm16kMono(), 0, ChunkSource::mixed});
  }
  void stop() noexcept override {}
};

class MicVerbs : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    mic.makeSession = [this] {
      return CaptureSession::make(microphone, [] { return std::make_shared<StubMeetingCapture>(); });
    };
    mic.dictationLanguage = [] { return std::string("en"); };
    mic.transcribeStream = [this](ChunkStream chunks, const std::string&) {
      auto out = Channel<PartialSegment>::make();
      std::size_t count = 0;
      while (auto chunk = chunks->next()) ++count;
      for (const auto& text : partialTexts) out->send(PartialSegment{text, false, std::nullopt, std::nullopt});
      out->send(PartialSegment{"done " + std::to_string(count), true, std::nullopt, std::nullopt});
      out->finish();
      return out;
    };
    services.transcribeWithSystemSpeech = [this](const PCMBuffer& buffer, const DocumentID& id) {
      heardSamples = buffer.samples.size();
      return std::vector<Segment>{Segment{SegmentID::make(), id, 0, SegmentSource::transcript, std::nullopt,
                                          std::nullopt, std::nullopt, spoken, std::nullopt}};
    };
  }
  std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
  MicServices mic;
  std::vector<std::string> partialTexts;
  std::string spoken = " hello there ";
  std::size_t heardSamples = 0;
};

TEST(SecondsOption, WholeFiniteNumbersClampedElseTheDefault) {
  EXPECT_EQ(secondsOption(std::nullopt, 4), 4);
  EXPECT_EQ(secondsOption(std::string("2.5"), 4), 2.5);
  EXPECT_EQ(secondsOption(std::string(" 2"), 4), 4);
  EXPECT_EQ(secondsOption(std::string("2s"), 4), 4);
  EXPECT_EQ(secondsOption(std::string("nan"), 8), 8);
  EXPECT_EQ(secondsOption(std::string("inf"), 8), 8);
  EXPECT_EQ(secondsOption(std::string("-3"), 8), 0);
  EXPECT_EQ(secondsOption(std::string("99999"), 8), 3600);
}

TEST_F(MicVerbs, MicCheckDiagnosesWhatArrived) {
  struct Case {
    std::vector<std::vector<float>> chunks;
    bool refuses;
    std::string out;
  };
  const Case cases[] = {
      {{std::vector<float>(2000, 0.5f), std::vector<float>(2000, -0.25f)},
       false,
       "\nsamples : 4000  (0.2s @ 16 kHz)\nlevel   : peak 0.5000, rms 0.3953\ntranscript: \"hello there\"\n"
       "→ DIAGNOSIS: mic + speech recognition both work. Live dictation should work; if the pill said \"Didn't catch "
       "anything,\" you likely stopped before speaking (it's start → speak → stop).\n"},
      {{std::vector<float>(4000, 0.0f)},
       false,
       "\nsamples : 4000  (0.2s @ 16 kHz)\nlevel   : peak 0.0000, rms 0.0000\n→ DIAGNOSIS: captured pure silence (flat "
       "zeros). The OS is feeding the app a muted stream — Microphone access is denied, or the wrong/disabled input "
       "device is selected.\n"},
      {{},
       true,
       "\nsamples : 0  (0.0s @ 16 kHz)\nlevel   : peak 0.0000, rms 0.0000\n→ DIAGNOSIS: almost no audio captured. "
       "Microphone access is likely NOT granted to Tessary, or there is no working input device. Fix: your sound "
       "settings (input device, not muted).\n"},
  };
  for (const auto& c : cases) {
    microphone->chunks = c.chunks;
    microphone->refuses = c.refuses;
    OutputCapture capture;
    runMicCheckVerb({"tessary", "--mic-check", "0.3"}, services, mic);
    EXPECT_EQ(capture.out(), c.out);
    EXPECT_TRUE(capture.err().starts_with("▸ Mic check: recording 0s from the default input — SPEAK NOW…\n"));
  }
  EXPECT_EQ(heardSamples, 4000u);
}

TEST_F(MicVerbs, MicStreamCountsTheDeliveryAndDiagnoses) {
  microphone->chunks = {std::vector<float>(8960, 0.3f), std::vector<float>(8960, -0.1f)};
  partialTexts = {"hel", "", "hello"};
  {
    OutputCapture capture;
    runMicStreamVerb({"tessary", "--mic-stream", "0.3"}, mic);
    EXPECT_EQ(capture.out(), "  ⟳ hel\n  ⟳ hello\n\n✓ final: done 2\n"
                             "\n— mic delivered 2 chunks, 17920 samples (~1.1s), peak 0.300; partials emitted: 2 —\n"
                             "→ DIAGNOSIS: mic + Nemotron streaming BOTH work end-to-end with your voice. The Live tab "
                             "should work too (relaunch the app).\n");
    EXPECT_EQ(capture.err(), "▸ Mic → Nemotron streaming for 0s — SPEAK NOW (partials print as they arrive)…\n"
                             "▸ mirroring live dictation: chunk 560 ms, language en\n");
  }
  partialTexts = {};
  {
    OutputCapture capture;
    runMicStreamVerb({"tessary", "--mic-stream", "0.3"}, mic);
    EXPECT_TRUE(capture.out().ends_with("→ DIAGNOSIS: real SPEECH captured (peak ≥ 0.02) but Nemotron emitted no "
                                        "partials — a real streaming-pipeline bug. Paste this output.\n"));
  }
  microphone->chunks = {std::vector<float>(100, 0.01f)};
  {
    OutputCapture capture;
    runMicStreamVerb({"tessary", "--mic-stream", "0.3"}, mic);
    EXPECT_NE(capture.out().find("→ DIAGNOSIS: mic captured only near-silence"), std::string::npos);
  }
  microphone->refuses = true;
  OutputCapture capture;
  runMicStreamVerb({"tessary", "--mic-stream", "0.3"}, mic);
  EXPECT_NE(capture.out().find("— mic delivered 0 chunks, 0 samples (~0.0s), peak 0.000; partials emitted: 0 —\n"
                               "→ DIAGNOSIS: mic delivered NOTHING"),
            std::string::npos)
      << capture.out();
}

}  // namespace
}  // namespace tessary::headless::testing

namespace tessary::headless::testing {
namespace {

TEST_F(MicVerbs, StreamReplaysAFileAndPrintsEachNewPartial) {
  const auto file = writeText("talk.wav", "stands in for audio");
  services.decodeFile = [](const std::filesystem::path&) {
    return PCMBuffer{std::vector<float>(12000, 0.1f), AudioFormat::pcm16kMono()};
  };
  std::vector<std::string> calls;
  StreamEngines engines;
  engines.prewarmRouted = [&](std::int64_t chunkMs) { calls.push_back("prewarm " + std::to_string(chunkMs)); };
  const auto replay = [&](ChunkStream chunks) {
    std::size_t slices = 0;
    while (auto chunk = chunks->next()) ++slices;
    calls.push_back("slices " + std::to_string(slices));
    auto out = Channel<PartialSegment>::make();
    for (const auto& [text, final] : std::vector<std::pair<std::string, bool>>{
             {"we", false}, {"we", false}, {"", false}, {"we ship", true}, {"we ship", false}})
      out->send(PartialSegment{text, final, std::nullopt, std::nullopt});
    out->finish();
    return out;
  };
  engines.routedStream = [&](ChunkStream chunks, std::int64_t chunkMs) {
    calls.push_back("routed " + std::to_string(chunkMs));
    return replay(chunks);
  };
  engines.systemStream = [&](ChunkStream chunks) {
    calls.push_back("system");
    return replay(chunks);
  };
  const auto masked = [](const std::string& text) {
    return std::regex_replace(text, std::regex("\\[ *[0-9.]+s\\]"), "[t]");
  };
  {
    OutputCapture capture;
    runStreamVerb({"tessary", "--stream", file.string(), "--chunk-ms", "+560"}, services, engines);
    EXPECT_EQ(masked(capture.out()), "[t] ⟳ we\n[t] ✓ final: we ship\n[t] ⟳ we ship\n");
    EXPECT_EQ(capture.err(), "▸ Streaming talk.wav through Nemotron 3.5 — partials update as audio flows:\n"
                             "  (pre-warming model so streaming is live, not a burst at the end…)\n"
                             "  model ready — streaming now.\n");
  }
  {
    OutputCapture capture;
    runStreamVerb({"tessary", "--stream", file.string(), "--engine", "APPLE", "--chunk-ms", "500ms"}, services, engines);
    EXPECT_EQ(capture.err(), "▸ Streaming talk.wav through PocketSphinx — partials update as audio flows:\n");
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"prewarm 560", "routed 560", "slices 2", "system", "slices 2"}));
  OutputCapture capture;
  runStreamVerb({"tessary", "--stream"}, services, engines);
  EXPECT_EQ(capture.err(), "usage: --stream <audio> [--engine nemotron|apple] [--chunk-ms <ms>]\n");
}

}  // namespace
}  // namespace tessary::headless::testing
