// The accessibility, rolling, soak, bench and script verbs as a user starts
// them: the built program as a child, its refusals and a script run whose
// cleanups find no language model.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "HeadlessRun.h"

namespace tessary::headless::testing {
namespace {

TEST(RollingAndProbeVerbsAsRun, RefusalsEndWithStatusZero) {
  HeadlessRun run;
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const Case cases[] = {
      {{"--soak", ",,", "--meeting", "x.wav"}, "usage: --soak <d1.wav,d2.wav,...> --meeting <audio>\n"},
      {{"--switch-bench", "a.wav"},
       "usage: --switch-bench <recording> --summary <transcript> [--rounds 2] [--switches 5] [--mode Clean]\n"},
      {{"--rolling-file", (run.root() / "missing.wav").string(), "--lang", "en"},
       "✗ rolling run failed: Unsupported: Cannot decode audio file missing.wav: No such file or directory\n"},
      {{"--clean-sequence", (run.root() / "missing.txt").string()}, "usage: --clean-sequence <file> [--mode Clean]\n"},
      {{"--ax-warm-test", "--ax-probe-app", "no.such.app"}, "need --ax-probe-app\n"},
      {{"--ax-probe", "--ax-probe-app", "no.such.app"}, "no.such.app is not running.\n"},
      {{"--rewrite-probe", "--ax-probe-app", "no.such.app"}, "no.such.app is not running.\n"},
  };
  for (const auto& c : cases) {
    const auto result = run.runScratch(c.words);
    EXPECT_EQ(result.status, 0) << c.words.front();
    EXPECT_EQ(result.out, "") << c.words.front();
    EXPECT_EQ(result.err, "▸ scratch vault: " + run.scratch().string() + "\n" + c.err) << c.words.front();
  }
}

TEST(RollingAndProbeVerbsAsRun, AScriptWithoutALanguageModel) {
  HeadlessRun run;
  const auto script = run.root() / "script.txt";
  std::ofstream(script) << "#warm\num so we ship\n#sleep 0.05\n#title\n";
  const auto result = run.runScratch({"--clean-sequence", script.string(), "--mode", "Raw"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::regex_replace(result.out, std::regex("#([0-9]) [0-9]+\\.[0-9]{2} s"), "#$1 <t> s"),
            "[warm]\n"
            "#1 <t> s bypassed (4 → 0 words)\nIN : um so we ship\nOUT: \n\n"
            "[slept 0.05 s]\n"
            "#2 <t> s bypassed (1 → 0 words)\nIN : #title\nOUT: \n\n");
}

}  // namespace
}  // namespace tessary::headless::testing
