#include "App/DiagnosticCommands/Verbs/RollingFileVerb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "RollingFakes.h"
#include "Core/Base/TessaryError.h"

namespace tessary::headless {
namespace {

struct Fixture {
  bool ready = true;
  int leases = 0;
  std::vector<std::string> processed;
  std::vector<float> played;

  RollingFileServices services() {
    RollingFileServices s;
    s.dictationLanguage = [] { return std::string("ja"); };
    s.route = [this](const std::string& code) -> std::optional<RoutedRolling> {
      if (code == "ja") return std::nullopt;
      RoutedRolling routed;
      routed.prewarm = [this] { return ready; };
      routed.run.startRecognizer = [] { return std::make_shared<SilentRecognizer>(); };
      routed.run.startPauseDetector = [] { return std::make_shared<NoPauses>(); };
      routed.run.rehear = [this](std::vector<float> samples, double start) {
        played = samples;
        return std::vector<RollingWord>{{"so", start, start + 0.1, true}, {"ship.", start + 0.2, start + 0.3, true}};
      };
      routed.run.process = [this](const std::string& text, const std::string& mode) {
        processed.push_back(text);
        return dictation::DictationResult{mode, CleanupState::cleaned, "So, ship."};
      };
      routed.run.prepareForDictation = [](const std::optional<VoiceCleanupRequest>&) {};
      routed.run.warm = [] {};
      return routed;
    };
    s.decode = [](const std::filesystem::path& path) {
      if (path.filename() == "missing.wav") throw TessaryError::invalidInput("The file could not be read.");
      return PCMBuffer{std::vector<float>(4000, 0.3f), AudioFormat::pcm16kMono()};
    };
    s.underDictationLease = [this](const std::function<void()>& work) {
      ++leases;
      work();
    };
    return s;
  }
};

std::string run(Fixture& fixture, const Arguments& arguments, std::string* err) {
  OutputCapture capture;
  runRollingFileVerb(arguments, fixture.services());
  *err = std::regex_replace(capture.err(), std::regex("[0-9]+\\.[0-9]{2} s"), "<t> s");
  *err = std::regex_replace(*err, std::regex("[0-9]+ ms"), "<n> ms");
  return std::regex_replace(capture.out(), std::regex("ended: [0-9]+\\.[0-9]{2} s"), "ended: <t> s");
}

TEST(RollingFileVerb, RefusalsBeforePlaying) {
  struct Case {
    Arguments arguments;
    bool ready;
    std::string err;
  };
  const Case cases[] = {
      {{"tessary", "--rolling-file"}, true,
       "usage: --rolling-file <recording> [--mode Clean] [--lang auto] [--speed 1] [--app-start]\n"},
      {{"tessary", "--rolling-file", "a.wav"}, true,
       "✗ ja routes to Nemotron 3.5; the rolling pipeline runs on Unified\n"},
      {{"tessary", "--rolling-file", "missing.wav", "--lang", "en"}, true,
       "✗ rolling run failed: Invalid input: The file could not be read.\n"},
      {{"tessary", "--rolling-file", "a.wav", "--lang", "auto"}, false,
       "▸ loading speech + language models…\n✗ the speech model is not on this computer\n"},
  };
  for (const auto& c : cases) {
    Fixture fixture;
    fixture.ready = c.ready;
    std::string err;
    EXPECT_EQ(run(fixture, c.arguments, &err), "");
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(fixture.processed.empty());
  }
}

TEST(RollingFileVerb, PlaysWarmsAndPrintsTheTexts) {
  ::setenv("TESSARY_GAIN", "4", 1);
  Fixture fixture;
  std::string err;
  const std::string out =
      run(fixture, {"tessary", "--rolling-file", "a.wav", "--lang", "en", "--speed", " 2", "--mode", "Notes"}, &err);
  ::unsetenv("TESSARY_GAIN");
  EXPECT_EQ(out,
            "\n--- raw ---\nso ship.\n\n--- cleaned (Notes) ---\nSo, ship.\n--- end ---\n"
            "wait after the audio ended: <t> s | segments: 0\n");
  EXPECT_TRUE(err.starts_with("▸ gain ×4.0\n▸ loading speech + language models…\n"
                              "▸ 0.2 s of audio, mode Notes, playing at 1.0× real time\n"))
      << err;
  EXPECT_EQ(fixture.processed.front(), "um so this is a quick warm up sentence");
  EXPECT_EQ(fixture.leases, 0);
  ASSERT_FALSE(fixture.played.empty());
  EXPECT_EQ(fixture.played.front(), 1.0f);  // 0.3 × 4, limited to 1
}

TEST(RollingFileVerb, AppStartRunsUnderALeaseWithoutTheWarmUpSentence) {
  Fixture fixture;
  std::string err;
  run(fixture, {"tessary", "--rolling-file", "a.wav", "--lang", "en", "--app-start"}, &err);
  EXPECT_EQ(fixture.leases, 1);
  ASSERT_FALSE(fixture.processed.empty());
  EXPECT_NE(fixture.processed.front(), "um so this is a quick warm up sentence");
  EXPECT_NE(err.find("(language model ready for dictation after <t> s)"), std::string::npos) << err;
}

TEST(RollingFileVerb, GainIgnoresUnitAndUnreadableValues) {
  for (const char* gain : {"1", "loud", " 2", ""}) {
    PCMBuffer buffer{{0.3f}, AudioFormat::pcm16kMono()};
    OutputCapture capture;
    applyEnvironmentGain(buffer, gain);
    EXPECT_EQ(buffer.samples.front(), 0.3f) << gain;
    EXPECT_EQ(capture.err(), "");
  }
  PCMBuffer buffer{{0.3f, -0.8f}, AudioFormat::pcm16kMono()};
  OutputCapture capture;
  applyEnvironmentGain(buffer, "0.5");
  EXPECT_EQ(buffer.samples, (std::vector<float>{0.15f, -0.4f}));
  EXPECT_EQ(capture.err(), "▸ gain ×0.5\n");
}

}  // namespace
}  // namespace tessary::headless
