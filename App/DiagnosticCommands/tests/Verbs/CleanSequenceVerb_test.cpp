#include "App/DiagnosticCommands/Verbs/CleanSequenceVerb.h"

#include <fstream>
#include <regex>

#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class AnsweringCleanup final : public dictation::CleanupEngine {
 public:
  bool isLoaded() override { return true; }
  bool modelReady() override { return true; }
  bool cleanupEngineAvailable() override { return true; }
  // Only the one sentence it knows cleans; anything else fails.
  std::optional<std::string> generate(const VoiceCleanupRequest& request) override {
    if (request.user.find("um so we ship friday") == std::string::npos) return std::nullopt;
    return "So we ship Friday.";
  }
};

struct Recorder {
  std::vector<std::string> calls;
  CleanSequenceServices services(dictation::CleanupEngine& cleanup) {
    return {&cleanup,
            [this](const std::optional<VoiceCleanupRequest>& seed) {
              calls.push_back(seed ? "prepare with seed" : "prepare without seed");
            },
            [this] { calls.push_back("warm"); },
            [this](const std::string& text) -> std::optional<std::string> {
              calls.push_back("title " + text);
              if (text == "nothing") return std::nullopt;
              return "Shipping Friday";
            }};
  }
};

std::string maskedTimes(const std::string& text) {
  return std::regex_replace(text, std::regex("(#[0-9]+ |\\[prepare |\\[title )[0-9]+\\.[0-9]{2} s"), "$1<t> s");
}

std::filesystem::path script(const std::string& contents) {
  const auto path = std::filesystem::temp_directory_path() / ("tessary-clean-sequence-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

TEST(CleanSequenceVerb, StepsDirectivesAndTimings) {
  AnsweringCleanup cleanup;
  Recorder recorder;
  const auto path = script(
      "  #warm \t\n\num so we ship friday\n#prepare\n#prepare now\n#title\n#title shipping notes\n#title nothing\n"
      "#sleep 0.25\n#sleep  1\n#sleep soon\n#other\r\nthree words here\n");
  OutputCapture capture;
  runCleanSequenceVerb({"tessary", "--clean-sequence", path.string()}, recorder.services(cleanup));
  EXPECT_EQ(maskedTimes(capture.out()),
            "[warm]\n"
            "#1 <t> s cleaned (5 → 4 words)\nIN : um so we ship friday\nOUT: So we ship Friday.\n\n"
            "[prepare <t> s]\n"
            "#2 <t> s failed (2 → 0 words)\nIN : #prepare now\nOUT: \n\n"
            "#3 <t> s failed (1 → 0 words)\nIN : #title\nOUT: \n\n"
            "[title <t> s: Shipping Friday]\n"
            "[title <t> s: none]\n"
            "[slept 0.25 s]\n"
            "#4 <t> s failed (2 → 0 words)\nIN : #sleep  1\nOUT: \n\n"
            "#5 <t> s failed (2 → 0 words)\nIN : #sleep soon\nOUT: \n\n"
            "#6 <t> s failed (1 → 0 words)\nIN : #other\nOUT: \n\n"
            "#7 <t> s failed (3 → 0 words)\nIN : three words here\nOUT: \n\n");
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"warm", "prepare with seed", "title shipping notes", "title nothing"}));
  std::filesystem::remove(path);
}

TEST(CleanSequenceVerb, ModesAndUsage) {
  AnsweringCleanup cleanup;
  Recorder recorder;
  const auto empty = script("\n  \n\t\n");
  struct Case {
    Arguments arguments;
    std::string out, err;
  };
  const Case cases[] = {
      {{"tessary", "--clean-sequence", empty.string()}, "", ""},
      {{"tessary", "--clean-sequence"}, "", "usage: --clean-sequence <file> [--mode Clean]\n"},
      {{"tessary", "--clean-sequence", "/no/such/script"}, "", "usage: --clean-sequence <file> [--mode Clean]\n"},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runCleanSequenceVerb(c.arguments, recorder.services(cleanup));
    EXPECT_EQ(capture.out(), c.out);
    EXPECT_EQ(capture.err(), c.err);
  }
  std::filesystem::remove(empty);
  const auto raw = script("#prepare\num so\n");
  OutputCapture capture;
  runCleanSequenceVerb({"tessary", "--clean-sequence", raw.string(), "--mode", "Raw"}, recorder.services(cleanup));
  EXPECT_EQ(maskedTimes(capture.out()), "[prepare <t> s]\n#1 <t> s bypassed (2 → 0 words)\nIN : um so\nOUT: \n\n");
  EXPECT_EQ(recorder.calls.back(), "prepare without seed");
  std::filesystem::remove(raw);
}

}  // namespace
}  // namespace tessary::headless::testing
