#include "App/DocumentOperations/ReTranscription.h"

#include <gtest/gtest.h>

#include "App/ContentServices/ContentServices.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/Wiring.h"
#include "Capture/tests/Wav/ToolRun.h"
#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

using Outcome = ReTranscribeOutcome;
using Failure = ReTranscribeFailure;

class ReTranscriptionTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    services.transcribeExisting = [this](const fs::path&, const DocumentID& into, const VocabularySnapshot&,
                                         const std::optional<Language>&) {
      if (during) during();
      if (error) std::rethrow_exception(error);
      std::vector<Segment> lines;
      for (std::size_t i = 0; i < heard.size(); ++i) {
        lines.push_back(makeSegment("new-" + std::to_string(i), into.rawValue(), static_cast<std::int64_t>(i), heard[i], "Speaker 1"));
      }
      return lines;
    };
    services.autoIdentifySpeakers = [this] { return identifyAfter; };
    services.identifySpeakersAfterReTranscribe = [this](const std::string& docID) {
      nestedGrant = DocumentOperations::shared().begin(DocumentOperations::Kind::speakers, docID);
    };
    services.autoTitle = [this](const std::string& docID) { titled.push_back(docID); };
  }
  void addAudio(const std::string& id) { writeFile(support() / "audio" / (id + ".wav"), "RIFF"); }
  std::vector<std::string> texts(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& s : db().segments(DocumentID(id))) out.push_back(s.text);
    return out;
  }

  ReTranscribeServices services;
  PlainModel model;
  std::vector<std::string> heard{"Hello there.", "Send the draft by Monday."};
  std::exception_ptr error;
  std::function<void()> during;
  bool identifyAfter = true;
  std::optional<DocumentOperations::Grant> nestedGrant;
  std::vector<std::string> titled;
};

TEST_F(ReTranscriptionTest, ReplacesTheTranscriptAndBringsTheRestUpToDate) {
  addRecording("doc-a");
  addAudio("doc-a");
  EXPECT_EQ(reTranscribe(model, services, "doc-a"), (Outcome{Outcome::Case::replaced, 2, {}, {}}));
  EXPECT_EQ(texts("doc-a"), heard);
  ASSERT_TRUE(nestedGrant && nestedGrant->granted());  // the identification nested in the claim
  EXPECT_EQ(nestedGrant->claim->kind, DocumentOperations::Kind::reTranscribe);
  EXPECT_EQ(titled, std::vector<std::string>{"doc-a"});
  EXPECT_EQ(indexed(), std::vector<std::string>{"doc-a"});
  EXPECT_EQ(model.listReloads, 1);
  EXPECT_EQ(model.reTranscribingHistory, (std::vector<std::optional<std::string>>{"doc-a", std::nullopt}));
  EXPECT_EQ(DocumentOperations::shared().conflict(DocumentOperations::Kind::edit, "doc-a"), std::nullopt);

  // The same words again: nothing written, the follow-ups still run.
  model.titles["doc-a"] = "Mine";
  const auto revision = db().snapshot(DocumentID("doc-a")).transcriptRevision;
  EXPECT_EQ(reTranscribe(model, services, "doc-a").kind, Outcome::Case::noChange);
  EXPECT_EQ(db().snapshot(DocumentID("doc-a")).transcriptRevision, revision);
  EXPECT_EQ(titled.size(), 1u);
  EXPECT_EQ(model.listReloads, 2);
}

TEST_F(ReTranscriptionTest, EveryFailureLeavesThePreviousTranscript) {
  addRecording("doc-a");
  const auto before = texts("doc-a");
  EXPECT_EQ(reTranscribe(model, services, "doc-a"), (Outcome{Outcome::Case::failed, 0, {}, {Failure::Case::audioMissing, {}}}));
  EXPECT_TRUE(model.reTranscribingHistory.empty());
  addAudio("doc-a");

  model.vocabulary = VocabularySnapshot::unavailable();
  auto outcome = reTranscribe(model, services, "doc-a");
  EXPECT_EQ(outcome.kind, Outcome::Case::refused);
  EXPECT_TRUE(outcome.sentence.starts_with("Your vocabulary file couldn’t be read"));
  EXPECT_EQ(model.reTranscribing, std::nullopt);
  model.vocabulary = VocabularySnapshot::none();

  struct Case {
    std::exception_ptr error;
    Outcome::Case kind;
    std::string text;  // the sentence or the failure's message
  };
  const std::vector<Case> cases{
      {std::make_exception_ptr(TessaryError::cancelled()), Outcome::Case::refused,
       "Re-transcribing was stopped. The previous transcript is unchanged."},
      {std::make_exception_ptr(ImportPipeline::BoundedError::noAudio()), Outcome::Case::failed,
       "The saved audio couldn’t be read — it holds no audio."},
      {std::make_exception_ptr(std::runtime_error("decoder broke")), Outcome::Case::failed,
       "Transcription failed — decoder broke"},
  };
  for (const auto& c : cases) {
    error = c.error;
    auto result = reTranscribe(model, services, "doc-a");
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.kind == Outcome::Case::refused ? result.sentence : result.failure.message(), c.text);
  }
  error = nullptr;

  heard.clear();
  EXPECT_EQ(reTranscribe(model, services, "doc-a").failure.kind, Failure::Case::producedNothing);
  heard = {"New words."};

  // Deleted while transcribing: the revoked claim is noticed before any write.
  during = [] { DocumentOperations::shared().revoke("doc-a"); };
  EXPECT_EQ(reTranscribe(model, services, "doc-a").failure.message(),
            "Another operation took this recording while it was running.");
  // The transcript changed meanwhile: the database refuses the stale write.
  during = [this] { db().insert({makeSegment("typed", "doc-a", 9, "Typed meanwhile.")}); };
  EXPECT_EQ(reTranscribe(model, services, "doc-a").failure.message(),
            "The transcript changed while this was running, so the result wasn't saved.");
  during = nullptr;
  failIndexStep("replaceSegments");
  outcome = reTranscribe(model, services, "doc-a");
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(outcome.failure.kind, Failure::Case::persistFailed);
  EXPECT_EQ(model.indexingProblem, "Couldn’t save the re-transcribed text. The previous transcript is unchanged.");
  auto after = texts("doc-a");
  after.pop_back();  // the line typed meanwhile
  EXPECT_EQ(after, before);

  auto held = *DocumentOperations::shared().begin(DocumentOperations::Kind::summarize, "doc-a").claim;
  EXPECT_EQ(reTranscribe(model, services, "doc-a").sentence,
            "Summarizing is still running on this recording. Try again when it finishes.");
  DocumentOperations::shared().end(held);
  EXPECT_EQ(reTranscribe(model, services, "gone").failure.message(), "That recording is no longer here.");
}

TEST_F(ReTranscriptionTest, AnImportedRecordingGetsItsMarkdownTranscriptRewritten) {
  addRecording("doc-i", DocumentKind::importedFile);
  addAudio("doc-i");
  ASSERT_EQ(reTranscribe(model, services, "doc-i").kind, Outcome::Case::replaced);
  auto markdownText = markdown().rawSource(DocumentID("doc-i"));
  ASSERT_TRUE(markdownText);
  EXPECT_NE(markdownText->find("Send the draft by Monday."), std::string::npos);
}

TEST_F(ReTranscriptionTest, SpokenAudioThroughTheRealImportPipeline) {
  using capture::testing::runTool;
  using capture::testing::shellQuoted;
  const auto audio = support() / "audio" / "doc-s.wav";
  fs::create_directories(audio.parent_path());
  const auto command = "espeak-ng -v en-us -s 150 -w " + shellQuoted(audio.string()) +
                       " 'please send the budget report to the team on monday morning'";
  const auto result = runTool(command);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  addRecording("doc-s", DocumentKind::importedFile, {"placeholder words"});

  ContentServices content(ContentServiceBindings::withLinuxSpeech(withDocumentStore(ContentServiceBindings{})));
  ReTranscribeServices real = services;
  real.transcribeExisting = [&](const fs::path& file, const DocumentID& into, const VocabularySnapshot& vocabulary,
                                const std::optional<Language>& language) {
    return content.makeImportPipeline("nemotron").transcribeExisting(file, into, vocabulary, language, [](double) {});
  };
  auto outcome = reTranscribe(model, real, "doc-s");
  ASSERT_EQ(outcome.kind, Outcome::Case::replaced) << outcome.failure.message() << outcome.sentence;
  std::string heardText;
  for (const auto& text : texts("doc-s")) heardText += text + " ";
  // The recogniser is not exact on synthetic speech; some spoken words must come through.
  int spokenWords = 0;
  for (const char* word : {"send", "budget", "report", "team", "monday", "morning"}) {
    if (text::lowercased(heardText).find(word) != std::string::npos) ++spokenWords;
  }
  EXPECT_GE(spokenWords, 1) << heardText;
  EXPECT_EQ(heardText.find("placeholder"), std::string::npos);
}

}  // namespace
}  // namespace tessary::docops::testing
