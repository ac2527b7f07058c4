#include "App/DiagnosticCommands/Verbs/SoakVerb.h"

#include <set>

#include "RollingFakes.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

class SoakVerbTest : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    // The soak's text folders go below the fixture's folder, removed with it.
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    services.decodeFile = [](const std::filesystem::path& path) {
      if (path.filename() == "bad.wav") throw TessaryError::unsupported("Cannot decode bad.wav");
      return PCMBuffer{std::vector<float>(3200, 0.0f), AudioFormat::pcm16kMono()};
    };
    services.transcribeWithSystemSpeech = [](const PCMBuffer&, const DocumentID& id) {
      return std::vector<Segment>{
          Segment{SegmentID::make(), id, 0, SegmentSource::transcript, std::nullopt, 0.0, 1.0, "We ship on Friday."},
          Segment{SegmentID::make(), id, 1, SegmentSource::transcript, std::nullopt, 1.0, 2.0,
                  "Dana writes the notes."}};
    };
    services.extractMemory = [](const DocumentID&) { return MemoryExtraction{{"Dana"}, 2, 3}; };
  }

  SoakServices soak() {
    SoakServices s;
    s.english = [this] {
      RoutedRolling routed;
      routed.prewarm = [this] { return speechReady; };
      routed.run.startRecognizer = [] { return std::make_shared<SilentRecognizer>(); };
      routed.run.startPauseDetector = [] { return std::make_shared<NoPauses>(); };
      routed.run.rehear = [this](std::vector<float>, double start) {
        return std::vector<RollingWord>{{dictated, start, start + 0.05, true}};
      };
      routed.run.process = [](const std::string& text, const std::string& mode) {
        return dictation::DictationResult{mode, CleanupState::cleaned, text};
      };
      routed.run.prepareForDictation = [](const std::optional<VoiceCleanupRequest>&) {};
      routed.run.warm = [] {};
      return routed;
    };
    s.underDictationLease = [this](const std::function<void()>& work) {
      ++leases;
      work();
    };
    s.installEngineLog = [this](std::function<void(const std::string&)> hook) { hook("hooked"); };
    s.identifySpeakers = [](const DocumentID&) { return std::string("committed(2 speakers)"); };
    s.autoTitle = [](const DocumentID&) { return std::optional<std::string>("Shipping notes"); };
    s.chat = [](const std::string& question) {
      return std::pair<std::string, std::string>("completed", "Asked: " + question);
    };
    return s;
  }

  bool speechReady = true;
  std::string dictated = "ship.";
  int leases = 0;
};

// The title lines come as their tasks finish: taken out and returned apart.
std::multiset<std::string> takeTitleLines(std::string& out) {
  std::multiset<std::string> titles;
  for (std::size_t at; (at = out.find("title (")) != std::string::npos;) {
    const auto end = out.find('\n', at);
    titles.insert(out.substr(at, end - at));
    out.erase(at, end - at + 1);
  }
  return titles;
}

TEST_F(SoakVerbTest, ADayOfWorkWithOneDictationFile) {
  OutputCapture capture;
  runSoakVerb({"tessary", "--soak", "d1.wav", "--meeting", "m.wav"}, services, soak());
  std::string out = capture.out();
  const auto titles = takeTitleLines(out);
  EXPECT_EQ(out,
            "\n--- dictation 1 cleaned ---\nship.\n--- end ---\n"
            "\n--- meeting transcript: 2 segments ---\n"
            "speakers: committed(2 speakers)\n"
            "\n--- dictation during the summary cleaned ---\nship.\n--- end ---\n"
            "\n--- meeting summary ---\nscripted answer\n--- end ---\n"
            "\n--- create meeting_report ---\nscripted answer\n--- end ---\n"
            "\n--- create email_draft ---\nscripted answer\n--- end ---\n"
            "\n--- translation es ---\nscripted answer\n--- end ---\n"
            "\n--- chat answer (completed) ---\nAsked: What were the main points and action items in the soak "
            "meeting?\n--- end ---\n"
            "\n--- extraction: 2 commitments, 3 facts, 1 people ---\n"
            "\n--- final dictation cleaned ---\nship.\n--- end ---\n"
            "\nSOAK DONE\n");
  EXPECT_EQ(titles, (std::multiset<std::string>{"title (dictation 1): Shipping notes",
                                                "title (dictation during the summary): Shipping notes",
                                                "title (final dictation): Shipping notes"}));
  const std::string err = capture.err();
  EXPECT_TRUE(err.starts_with("          llm: hooked\n=== dictation 1: d1.wav\n")) << err;
  for (const char* line : {"=== meeting: m.wav\n", "=== dictation during the summary: d1.wav\n",
                           "=== create: meeting_report\n", "=== create: email_draft\n", "=== translate: es\n",
                           "=== chat\n", "=== extraction\n", "=== final dictation: d1.wav\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
  EXPECT_EQ(leases, 3);
  EXPECT_EQ(recordings.size(), 1u);
  // Each dictation's text in a folder of this user's own, left in place.
  std::vector<std::filesystem::path> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "tessary"))
    if (entry.path().extension() == ".txt") texts.push_back(entry.path().filename());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::filesystem::path>{"0.txt", "1.txt", "2.txt"}));
  EXPECT_EQ(std::filesystem::status(root / "tessary").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(SoakVerbTest, UsageModelAndFailedStages) {
  struct Case {
    Arguments arguments;
    bool ready;
    std::string err;
  };
  const std::string usage = "usage: --soak <d1.wav,d2.wav,...> --meeting <audio>\n";
  const Case cases[] = {
      {{"tessary", "--soak", "a.wav"}, true, usage},
      {{"tessary", "--soak", "a.wav", "--meeting", "--scratch-vault"}, true, usage},
      {{"tessary", "--soak", ",,", "--meeting", "m.wav"}, true, usage},
      {{"tessary", "--soak", "a.wav", "--meeting", "m.wav"}, false,
       "          llm: hooked\n✗ the speech model is not on this computer\n"},
      {{"tessary", "--soak", "bad.wav,,a.wav", "--meeting", "m.wav"}, true,
       "          llm: hooked\n✗ soak failed: Unsupported: Cannot decode bad.wav\n"},
  };
  for (const auto& c : cases) {
    speechReady = c.ready;
    OutputCapture capture;
    runSoakVerb(c.arguments, services, soak());
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), c.err);
  }
}

}  // namespace
}  // namespace tessary::headless::testing
