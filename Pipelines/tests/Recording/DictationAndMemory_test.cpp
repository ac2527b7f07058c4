#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Pipelines/Ports/Stubs.h"
#include "Pipelines/Recording/DictationPipeline.h"
#include "Pipelines/Recording/MemoryPipeline.h"
#include "Pipelines/tests/Recording/FakeAudio.h"
#include "Pipelines/tests/Support/ScriptedTextEngine.h"

namespace tessary {
namespace {

using pipelines::testing::EngineFailure;
using pipelines::testing::FakeLiveCapture;
using pipelines::testing::FakeStreamTranscriber;
using pipelines::testing::ScriptedAnswer;
using pipelines::testing::ScriptedTextEngine;

Segment heard(std::string text) {
  return Segment{.id = SegmentID::make(), .documentID = DocumentID("x"), .text = text};
}

struct DictationCase {
  std::string name;
  std::vector<std::string> heard;
  std::optional<ScriptedAnswer> answer;  // none: the engine must not be asked
  std::string result;
};

TEST(DictationPipelineTest, CleansTheRawTextOrFallsBackToIt) {
  const DictationCase cases[] = {
      {"nothing heard", {}, std::nullopt, ""},
      {"only blanks", {"  ", "\n"}, std::nullopt, ""},
      {"cleaned", {" so um ", "teh plan "}, ScriptedAnswer{{"  So, the ", "plan.\n"}}, "So, the plan."},
      {"engine gives nothing", {"hello"}, ScriptedAnswer{{}}, "hello"},
      {"engine gives blanks", {"hello", "there"}, ScriptedAnswer{{" \n", " "}}, "hello there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto transcriber = std::make_shared<FakeStreamTranscriber>();
    for (const auto& text : c.heard) transcriber->batchSegments.push_back(heard(text));
    auto engine = std::make_shared<ScriptedTextEngine>();
    if (c.answer) engine->queue(*c.answer);
    DictationPipeline pipeline(std::make_shared<FakeLiveCapture>(), transcriber, engine);
    EXPECT_EQ(pipeline.run(VocabularySnapshot({VocabularyRule("teh", "the")})), c.result);
    EXPECT_EQ(engine->prompts().size(), c.answer ? 1u : 0u);
  }
}

TEST(DictationPipelineTest, TheEngineReceivesTheTranscriptWithTheVocabularyApplied) {
  auto transcriber = std::make_shared<FakeStreamTranscriber>();
  transcriber->batchSegments = {heard(" meet acme "), heard("at noon ")};
  auto engine = std::make_shared<ScriptedTextEngine>();
  engine->queue(ScriptedAnswer{{"ok"}});
  DictationPipeline(std::make_shared<FakeLiveCapture>(), transcriber, engine)
      .run(VocabularySnapshot({VocabularyRule("acme", "ACME Inc.")}));
  EXPECT_EQ(engine->prompts(), std::vector<std::string>{"meet ACME Inc.  at noon"});
}

TEST(DictationPipelineTest, FailuresArePassedOnWithoutPartialText) {
  auto transcriber = std::make_shared<FakeStreamTranscriber>();
  transcriber->batchSegments = {heard("hello")};
  auto engine = std::make_shared<ScriptedTextEngine>();
  engine->queue(ScriptedAnswer{{"Hel"}, "out of memory"});
  EXPECT_THROW(DictationPipeline(std::make_shared<FakeLiveCapture>(), transcriber, engine)
                   .run(VocabularySnapshot::none()),
               EngineFailure);

  try {
    DictationPipeline(std::make_shared<StubAudioCapturing>(), transcriber, engine)
        .run(VocabularySnapshot::none());
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.message(), "AudioCapturing.captureUtterance \u2014 bind to Capture (eng spec \u00a75.1)");
  }
}

class RecordingMemory final : public MemoryService {
 public:
  void extract(const DocumentID& id) override {
    extracted.push_back(id);
    if (fails) throw std::runtime_error("graph locked");
  }
  TextPieces chat(const std::string& question, const Scope& scope) override {
    asked.emplace_back(question, scope);
    auto pieces = Channel<std::string>::make();
    pieces->send("answer");
    pieces->finish();
    return pieces;
  }
  bool fails = false;
  std::vector<DocumentID> extracted;
  std::vector<std::pair<std::string, Scope>> asked;
};

TEST(MemoryPipelineTest, ForwardsExtractionAndQuestionsUnchanged) {
  auto memory = std::make_shared<RecordingMemory>();
  MemoryPipeline pipeline(memory);
  pipeline.extract(DocumentID("doc_1"));
  EXPECT_EQ(memory->extracted, std::vector<DocumentID>{DocumentID("doc_1")});
  EXPECT_EQ(concatenatedPieces(pipeline.chat("who owes what?", Scope::document(DocumentID("doc_2")))),
            "answer");
  ASSERT_EQ(memory->asked.size(), 1u);
  EXPECT_EQ(memory->asked[0].second, Scope::document(DocumentID("doc_2")));
  memory->fails = true;
  EXPECT_THROW(pipeline.extract(DocumentID("doc_3")), std::runtime_error);
  EXPECT_THROW(MemoryPipeline(std::make_shared<StubMemoryService>()).extract(DocumentID("d")), TessaryError);
}

}  // namespace
}  // namespace tessary
