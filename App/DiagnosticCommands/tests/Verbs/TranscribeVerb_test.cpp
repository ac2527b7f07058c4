#include "App/DiagnosticCommands/Verbs/TranscribeVerb.h"

#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

using TranscribeVerb = VerbFixture;

TEST(SpeechEngineLabel, KeysChooseTheEngine) {
  EXPECT_EQ(speechEngineLabel("gemma"), "Gemma 4 E4B audio (multilingual)");
  EXPECT_EQ(speechEngineLabel("nemotron"), "routed speech — Unified, or Nemotron 3.5 for languages Unified lacks");
  for (const char* key : {"apple", "whisper", ""}) EXPECT_EQ(speechEngineLabel(key), "PocketSphinx") << key;
}

TEST_F(TranscribeVerb, ImportsTheFileAndPrintsTheStoredTranscript) {
  const auto audio = root / "standup.wav";
  ASSERT_EQ(std::system(("espeak-ng -v en-us -s 120 -w '" + (root / "raw.wav").string() +
                         "' 'We need more money for the project.' && sox '" + (root / "raw.wav").string() +
                         "' -r 16000 -c 1 -b 16 '" + audio.string() + "'")
                            .c_str()),
            0);
  services.vocabulary = [] { return VocabularySnapshot::unavailable(); };
  OutputCapture capture;
  runTranscribeVerb({"tessary", "--transcribe", audio.string(), "--engine", "WHISPER", "--lang", "en"}, services);
  const std::string err = capture.err();
  EXPECT_TRUE(err.starts_with("▸ Decoding + transcribing standup.wav on-device (PocketSphinx) [en]…\n"
                              "  ⚠︎ vocabulary.json couldn’t be read — transcribing WITHOUT your custom terms\n"
                              "\r  progress "))
      << err;
  EXPECT_TRUE(err.ends_with("\r  progress 100%   \n")) << err;
  const auto ids = services.index()->allDocumentIDs();
  ASSERT_EQ(ids.size(), 1u);
  const std::string id = ids[0].rawValue();
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("\n--- transcript (1 segments) ---\n")) << out;
  EXPECT_NE(out.find("money"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("--- end ---\nsaved: notes/transcripts/" + id + ".md   (doc id: " + id + ")\n")) << out;
}

TEST_F(TranscribeVerb, MissingFilesAndFailedImports) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(root);
  OutputCapture missing;
  runTranscribeVerb({"tessary", "--transcribe", "nothing.wav"}, services);
  EXPECT_EQ(missing.err(), "file not found: " + (root / "nothing.wav").string() + "\n");

  writeText("text.wav", "not audio");
  OutputCapture failed;
  runTranscribeVerb({"tessary", "--transcribe", "text.wav"}, services);
  EXPECT_TRUE(failed.err().starts_with("▸ Decoding + transcribing text.wav on-device (PocketSphinx) [auto]…\n"));
  EXPECT_NE(failed.err().find("✗ transcription failed: "), std::string::npos) << failed.err();
  EXPECT_EQ(failed.out(), "");
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tessary::headless::testing
