#include "App/DiagnosticCommands/Verbs/SwitchBenchVerb.h"

#include <gtest/gtest.h>

#include <regex>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "RollingFakes.h"
#include "Core/Base/TessaryError.h"

namespace tessary::headless {
namespace {

struct Bench {
  std::int64_t context = 0;
  std::optional<EngineLoadRecord> load;
  std::vector<std::string> summaries;
  int leases = 0;
  bool ready = true;

  SwitchBenchServices services() {
    SwitchBenchServices s;
    s.prepareForLongRequests = [this] { load = EngineLoadRecord{context, 8192, 1.25, 3100.4}, context = 8192; };
    s.prepareForDictation = [this] { load = EngineLoadRecord{context, 2048, 0.5, 2900}, context = 2048; };
    s.loadedContextTokens = [this] { return context; };
    s.lastLoad = [this] { return load; };
    s.summarize = [this](const std::string& document) { summaries.push_back(document); };
    s.decode = [](const std::filesystem::path& path) {
      if (path.filename() == "missing.wav") throw TessaryError::invalidInput("unreadable");
      return PCMBuffer{std::vector<float>(1600, 0.0f), AudioFormat::pcm16kMono()};
    };
    s.english = [this] {
      RoutedRolling routed;
      routed.prewarm = [this] { return ready; };
      routed.run.startRecognizer = [] { return std::make_shared<SilentRecognizer>(); };
      routed.run.startPauseDetector = [] { return std::make_shared<NoPauses>(); };
      routed.run.rehear = [](std::vector<float>, double start) {
        return std::vector<RollingWord>{{"ok.", start, start + 0.05, true}};
      };
      routed.run.process = [](const std::string&, const std::string& mode) {
        return dictation::DictationResult{mode, CleanupState::cleaned, "OK."};
      };
      routed.run.prepareForDictation = [](const std::optional<VoiceCleanupRequest>&) {};
      routed.run.warm = [] {};
      return routed;
    };
    s.underDictationLease = [this](const std::function<void()>& work) {
      ++leases;
      work();
    };
    return s;
  }
};

TEST(SwitchBenchVerb, SwitchesThenCyclesOfSummaryAndDictation) {
  Bench bench;
  OutputCapture capture;
  runSwitchBenchVerb({"tessary", "--switch-bench", "a.wav", "--summary", "doc_1", "--switches", "0", "--rounds", "x"},
                     bench.services());
  EXPECT_EQ(capture.out(),
            "\n--- dictation 1 cleaned ---\nOK.\n--- end ---\n\n--- dictation 2 cleaned ---\nOK.\n--- end ---\n");
  std::string err = capture.err();
  // Only the bench's own lines; the runner's lines and timings vary.
  std::string own;
  for (std::size_t at = 0; at < err.size();) {
    const auto end = err.find('\n', at);
    const auto line = err.substr(at, end - at + 1);
    if (line.starts_with("===") || line.starts_with("▸ switch") || line.starts_with("▸ summary") ||
        line.starts_with("▸ dictation switch") || line.starts_with("wait after"))
      own += line;
    at = end + 1;
  }
  own = std::regex_replace(own, std::regex("(in|took|ended:) [0-9]+\\.[0-9]+ s"), "$1 <t> s");
  EXPECT_EQ(own,
            "=== 1. switch timing ===\n"
            "▸ switch 1 up: 0 → 8192 tokens in <t> s, footprint 3100 MB\n"
            "▸ switch 1 down: 8192 → 2048 tokens in <t> s, footprint 2900 MB\n"
            "=== 2.1 summary ===\n"
            "▸ summary took <t> s (engine was at 2048 tokens before)\n"
            "▸ summary switch: 8192 → 2048 tokens in <t> s, footprint 2900 MB\n"
            "=== 2.1 dictation ===\n"
            "▸ dictation switch: 8192 → 2048 tokens in <t> s, footprint 2900 MB\n"
            "wait after the audio ended: <t> s | segments: 0\n"
            "=== 2.2 summary ===\n"
            "▸ summary took <t> s (engine was at 2048 tokens before)\n"
            "▸ summary switch: 8192 → 2048 tokens in <t> s, footprint 2900 MB\n"
            "=== 2.2 dictation ===\n"
            "▸ dictation switch: 8192 → 2048 tokens in <t> s, footprint 2900 MB\n"
            "wait after the audio ended: <t> s | segments: 0\n");
  EXPECT_EQ(bench.summaries, (std::vector<std::string>{"doc_1", "doc_1"}));
  EXPECT_EQ(bench.leases, 2);
}

TEST(SwitchBenchVerb, UsageDecodingAndModelRefusals) {
  struct Case {
    Arguments arguments;
    bool ready;
    std::string err;
  };
  const std::string usage =
      "usage: --switch-bench <recording> --summary <transcript> [--rounds 2] [--switches 5] [--mode Clean]\n";
  const Case cases[] = {
      {{"tessary", "--switch-bench", "a.wav"}, true, usage},
      {{"tessary", "--switch-bench", "a.wav", "--summary", "--mode"}, true, usage},
      {{"tessary", "--switch-bench", "missing.wav", "--summary", "doc"}, true,
       "✗ switch bench failed: Invalid input: unreadable\n"},
      {{"tessary", "--switch-bench", "a.wav", "--summary", "doc"}, false, "✗ the speech model is not on this computer\n"},
  };
  for (const auto& c : cases) {
    Bench bench;
    bench.ready = c.ready;
    OutputCapture capture;
    runSwitchBenchVerb(c.arguments, bench.services());
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), c.err);
    EXPECT_TRUE(bench.summaries.empty());
  }
}

}  // namespace
}  // namespace tessary::headless
