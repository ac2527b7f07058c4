#include "App/DiagnosticCommands/Verbs/GeneratedOutputVerbs.h"

#include <fstream>

#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/DiagnosticCommands/Verbs/FileVerbs.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/GeneratedOutputs.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

using GeneratedOutputVerbs = VerbFixture;

TEST(TranscriptLines, SplitsAtEveryLineBreakAndDropsBlankLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\ntwo", {"one", "two"}},
      {"\n\n  one \r\n\t\n two\r\rthree\n", {"  one ", " two", "three"}},
      {"a\vb\fc\u0085d\u2028e\u2029f", {"a", "b", "c", "d", "e", "f"}},
      {" \t \n\u00a0\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(transcriptLines(c.text), c.lines) << c.text;
}

TEST_F(GeneratedOutputVerbs, DocumentArgumentsResolveToStoredIdsOrImportedFiles) {
  const auto file = writeText("Weekly sync.txt", "First point.\n\n  \nSecond point.\n");
  const auto byLines = resolveDocumentArgumentByLines(file.string(), services);
  ASSERT_TRUE(byLines);
  EXPECT_TRUE(byLines->rawValue().starts_with("doc_"));
  const auto segments = services.index()->segments(*byLines);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].text, "First point.");
  EXPECT_EQ(segments[1].idx, 1);
  EXPECT_EQ(services.index()->document(*byLines)->title, "Weekly sync");
  EXPECT_EQ(services.index()->document(*byLines)->kind, DocumentKind::importedFile);
  EXPECT_EQ(indexed, std::vector<std::string>{byLines->rawValue()});

  // A stored id is used as it is, even when a file of that name exists.
  writeText(byLines->rawValue(), "other text");
  EXPECT_EQ(resolveDocumentArgument(byLines->rawValue(), services), byLines);

  const auto whole = resolveDocumentArgument(file.string(), services);
  ASSERT_TRUE(whole);
  ASSERT_EQ(services.index()->segments(*whole).size(), 1u);
  EXPECT_EQ(services.index()->segments(*whole)[0].text, "First point.\n\n  \nSecond point.\n");

  EXPECT_FALSE(resolveDocumentArgument(writeText("blank.txt", " \n\t\n").string(), services));
  EXPECT_FALSE(resolveDocumentArgument(writeText("bad.txt", "\xff\xfe").string(), services));
  EXPECT_FALSE(resolveDocumentArgument((root / "missing.txt").string(), services));
  EXPECT_EQ(services.index()->allDocumentIDs().size(), 2u);
}

TEST_F(GeneratedOutputVerbs, ContentActionsPrintAndStoreTheOutput) {
  engine->pieces = {"Short ", "summary."};
  const auto file = writeText("standup.md", "We ship on Friday.");
  OutputCapture capture;
  runContentActionVerb(file.string(), OutputKind::summary("meeting"), std::nullopt, services);
  EXPECT_EQ(capture.err(), "▸ summary (meeting) on Gemma 4 E4B (first load ~30–60s)…\n");
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("\n--- summary:meeting  (engine: gemma-e4b) ---\nShort summary.\n--- end ---\nsaved: "))
      << out;
  const auto id = services.index()->allDocumentIDs().at(0);
  EXPECT_EQ(services.index()->outputs(id).size(), 1u);
  EXPECT_NE(engine->prompts().at(0).user.find("We ship on Friday."), std::string::npos);
}

TEST_F(GeneratedOutputVerbs, ContentActionRefusalsAndFailures) {
  const auto file = writeText("notes.txt", "Call the bank.");
  struct Case {
    Value document;
    OutputKind kind;
    std::optional<Language> language;
    std::string err;
  };
  const std::string usage = "usage: provide a doc id (from --transcribe) or a transcript .txt/.md file\n";
  const Case cases[] = {
      {file.string(), OutputKind::summary("soap"), std::nullopt, "✗ The SOAP format isn’t available in this version.\n"},
      {std::nullopt, OutputKind::summary("meeting"), std::nullopt, usage},
      {(root / "none.txt").string(), OutputKind::create("report"), std::nullopt, usage},
  };
  for (const auto& c : cases) {
    OutputCapture capture;
    runContentActionVerb(c.document, c.kind, c.language, services);
    EXPECT_EQ(capture.err(), c.err);
    EXPECT_EQ(capture.out(), "");
  }
  EXPECT_TRUE(services.index()->allDocumentIDs().empty());
  EXPECT_TRUE(engine->prompts().empty());

  engine->failure = "model missing";
  OutputCapture capture;
  runContentActionVerb(file.string(), OutputKind::translation(Language("hi")), Language("hi"), services);
  EXPECT_EQ(capture.err(),
            "▸ translation (hi) on Gemma 4 E4B (first load ~30–60s)…\n"
            "✗ translation failed: Unsupported: model missing\n");
}

TEST_F(GeneratedOutputVerbs, CreateCustomAppliesTheTrimmedInstructionToAStoredTranscript) {
  docops::AppHandles handles;
  handles.sharedGemmaEngine = [this] { return std::shared_ptr<inference::LanguageEngine>(engine); };
  docops::installAppHandles(handles);
  const auto id = resolveDocumentArgument(writeText("call.txt", "Ship on Friday.").string(), services);
  ASSERT_TRUE(id);
  engine->pieces = {"  - Ship Friday\n"};
  {
    OutputCapture capture;
    runCreateCustomVerb(id->rawValue(), std::string("  List the actions. \n"), docops::runCustomInstruction);
    EXPECT_EQ(capture.err(), "▸ Applying your instruction to the transcript on-device …\n");
    EXPECT_EQ(capture.out(), "\n--- custom output ---\n- Ship Friday\n--- end ---\n✓ PASS\n");
    EXPECT_EQ(engine->prompts().at(0).user, "List the actions.\n\nTRANSCRIPT:\nShip on Friday.");
  }
  // A file name is not resolved; an unknown id has no transcript.
  OutputCapture capture;
  runCreateCustomVerb(writeText("other.txt", "Text.").string(), std::string("List."), docops::runCustomInstruction);
  EXPECT_EQ(capture.out(),
            "\n--- custom output ---\n\n--- end ---\n… nothing generated (no transcript / model unavailable).\n");
  const std::string usage = "usage: --create-custom <docID> --prompt \"<instruction>\"\n";
  runCreateCustomVerb(id->rawValue(), std::string(" \n\t"), docops::runCustomInstruction);
  runCreateCustomVerb(id->rawValue(), std::nullopt, docops::runCustomInstruction);
  runCreateCustomVerb(std::string(), std::string("List."), docops::runCustomInstruction);
  EXPECT_EQ(capture.err(), "▸ Applying your instruction to the transcript on-device …\n" + usage + usage + usage);
  EXPECT_EQ(engine->prompts().size(), 1u);
  docops::installAppHandles({});
}

TEST_F(GeneratedOutputVerbs, ExtractProbeSendsTheUntrimmedTranscriptAndPrintsTheAnswer) {
  engine->pieces = {"  {\"people\":[]}  \n"};
  const auto file = writeText("call.txt", "Ann will send the report.");
  OutputCapture capture;
  runExtractProbeVerb(file.string(), services);
  EXPECT_EQ(capture.err(), "▸ Memory extraction probe on Gemma 4 E4B…\n");
  EXPECT_EQ(capture.out(), "\n--- extraction candidates (probe; not yet stored) ---\n{\"people\":[]}\n--- end ---\n");
  const auto prompt = engine->prompts().at(0);
  EXPECT_EQ(prompt.system, "You extract structured memory from transcripts. Respond with ONLY valid JSON, no prose.");
  EXPECT_TRUE(prompt.user.ends_with("\n\nTRANSCRIPT:\nAnn will send the report."));
  EXPECT_NE(prompt.user.find("\n \"commitments\":[{\"text\":string,"), std::string::npos);

  engine->failure = "broke";
  OutputCapture failed;
  runExtractProbeVerb(file.string(), services);
  EXPECT_EQ(failed.out(), "");
  EXPECT_TRUE(failed.err().ends_with("✗ extraction probe failed: Unsupported: broke\n"));
}

TEST_F(GeneratedOutputVerbs, MeetingFileSummarisesWithTheSharedEngine) {
  const auto audio = root / "Q3 review.wav";
  ASSERT_EQ(std::system(("espeak-ng -v en-us -s 120 -w '" + (root / "raw.wav").string() +
                         "' 'We need more money for the project.' && sox '" + (root / "raw.wav").string() +
                         "' -r 16000 -c 1 -b 16 '" + audio.string() + "'")
                            .c_str()),
            0);
  engine->pieces = {"Money for the project."};
  OutputCapture capture;
  runMeetingFile({"tessary", "--meeting-file", audio.string()}, services);
  const std::string out = capture.out();
  EXPECT_TRUE(out.ends_with("\n--- meeting summary (engine: gemma-e4b) ---\nMoney for the project.\n--- end ---\n"))
      << out;
  EXPECT_EQ(capture.err(),
            "▸ Meeting: decode → on-device STT → meeting doc → Gemma summary…\n"
            "▸ Summarizing the meeting on Gemma 4 E4B…\n");
  const auto id = services.index()->allDocumentIDs().at(0);
  EXPECT_EQ(services.index()->document(id)->title, "Q3 review");
  EXPECT_EQ(services.index()->document(id)->kind, DocumentKind::meeting);
  EXPECT_EQ(services.index()->outputs(id).size(), 1u);
  EXPECT_EQ(indexed, std::vector<std::string>{id.rawValue()});
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_TRUE(recordings[0].starts_with(id.rawValue() + ":"));
}

TEST_F(GeneratedOutputVerbs, AMeetingWhoseRecordingCannotBeSavedIsStillSummarised) {
  services.writeRecording = [](std::span<const float>, const DocumentID&) -> std::filesystem::path {
    throw std::runtime_error("disk full");
  };
  services.decodeFile = [](const std::filesystem::path&) {
    return PCMBuffer{std::vector<float>(16000, 0.0f), AudioFormat::pcm16kMono()};
  };
  services.transcribeWithSystemSpeech = [](const PCMBuffer&, const DocumentID& id) {
    return std::vector<Segment>{
        Segment{SegmentID::make(), id, 0, SegmentSource::transcript, {}, {}, {}, "  ", std::nullopt},
        Segment{SegmentID::make(), id, 1, SegmentSource::transcript, {}, {}, {}, " Budget first. ", std::nullopt}};
  };
  const auto audio = writeText("silence.wav", "x");
  OutputCapture capture;
  runMeetingFile({"tessary", "--meeting-file", audio.string()}, services);
  EXPECT_NE(capture.err().find("  ! recording not saved: disk full\n"), std::string::npos);
  EXPECT_NE(capture.out().find(" (2 segments, doc "), std::string::npos);
  EXPECT_NE(capture.out().find(") ---\nBudget first.\n\n--- meeting summary"), std::string::npos) << capture.out();
}

}  // namespace
}  // namespace tessary::headless::testing
