#include "App/DiagnosticCommands/Verbs/RehearCompareVerb.h"

#include <regex>

#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class RehearCompareVerb : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    folder = root / "clips";
    std::filesystem::create_directories(folder / "sub");
    services.decodeFile = [](const std::filesystem::path& path) {
      if (path.filename() == "broken.flac") throw std::runtime_error("Not audio.");
      return PCMBuffer{std::vector<float>(32000, 0.1f), AudioFormat::pcm16kMono()};
    };
    engine.prewarm = [] { return true; };
    engine.rehear = [this](std::span<const float> samples) {
      heard.push_back(samples.size());
      if (samples.size() > 50000) return std::vector<RollingWord>{{"hello", 0.3, 1.0, true}, {"world/now", 1.0, 2.0, true}};
      return std::vector<RollingWord>{{"hello", 0.3, 1.0, true}};
    };
  }
  std::filesystem::path folder;
  RehearEngine engine;
  std::vector<std::size_t> heard;
};

std::string maskedTimes(const std::string& text) {
  return std::regex_replace(text, std::regex("(\"(trimmed|whole)_s\"):[0-9.e-]+"), "$1:<t>");
}

TEST_F(RehearCompareVerb, TwoPassesPerRecordingInNameOrder) {
  for (const char* name : {"2-b.WAV", "10-a.wav", "broken.flac", "notes.txt", "sub/inner.wav"})
    std::ofstream(folder / name) << "x";
  OutputCapture capture;
  runRehearCompareVerb({"tessary", "--rehear-compare", folder.string()}, services, engine);
  EXPECT_EQ(maskedTimes(capture.out()),
            "{\"heard_s\":6.3,\"id\":\"10-a\",\"trimmed\":\"hello\",\"trimmed_heard_s\":3,\"trimmed_s\":<t>,"
            "\"whole\":\"hello world\\/now\",\"whole_s\":<t>}\n"
            "{\"heard_s\":6.3,\"id\":\"2-b\",\"trimmed\":\"hello\",\"trimmed_heard_s\":3,\"trimmed_s\":<t>,"
            "\"whole\":\"hello world\\/now\",\"whole_s\":<t>}\n");
  EXPECT_EQ(capture.err(), "✗ broken.flac: Not audio.\n");
  EXPECT_EQ(heard, (std::vector<std::size_t>{100800, 48000, 100800, 48000}));
}

TEST_F(RehearCompareVerb, OptionsAndRefusals) {
  std::ofstream(folder / "one.wav") << "x";
  engine.rehear = [this](std::span<const float> samples) {
    heard.push_back(samples.size());
    return std::vector<RollingWord>{};
  };
  {
    OutputCapture capture;
    runRehearCompareVerb({"tessary", "--rehear-compare", folder.string(), "--tail", "0", "--keep", "lots"}, services,
                         engine);
    // Nothing heard: the cut is the keep alone.
    EXPECT_NE(capture.out().find("\"heard_s\":2.3,\"id\":\"one\",\"trimmed\":\"\",\"trimmed_heard_s\":1,"),
              std::string::npos)
        << capture.out();
    EXPECT_EQ(heard, (std::vector<std::size_t>{36800, 16000}));
  }
  engine.prewarm = [] { return false; };
  OutputCapture capture;
  runRehearCompareVerb({"tessary", "--rehear-compare", folder.string()}, services, engine);
  runRehearCompareVerb({"tessary", "--rehear-compare"}, services, engine);
  EXPECT_EQ(capture.err(), "✗ the speech model is not on this computer\n"
                           "usage: --rehear-compare <folder> [--tail 4] [--keep 1]\n");
  EXPECT_EQ(capture.out(), "");
}

}  // namespace
}  // namespace tessary::headless::testing
