#include "App/DocumentOperations/TitleComposition.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "LibraryFixture.h"
#include "ScriptedEngine.h"

namespace tessary::docops::testing {
namespace {

TEST(CleanTitle, Answers) {
  struct Case {
    std::string answer;
    std::optional<std::string> title;
  };
  const std::vector<Case> cases{
      {"\n\nTitle: \"Quarterly Budget Review.\"\nThis title reflects the meeting.", "Quarterly Budget Review"},
      {"TITLE Budget Review", "Budget Review"},
      {"  title:Budget Review", "Budget Review"},
      {"**Budget Review**", "Budget Review"},
      {"Budget Review —", "Budget Review"},
      {"Budget Review!", "Budget Review!"},
      {"Titled Budget Review", "Titled Budget Review"},  // the label is a word of its own
      {"Titles of the Week", "Titles of the Week"},
      {"Review of the title", "Review of the title"},
      {"# `Plan` ", "Plan"},
      {"Plan` ...", "Plan`"},
      {"x", std::nullopt},
      {"\r\n\r\n", std::nullopt},
      {"\u2028Line Two\u2029Line Three", "Line Two"},
      {std::string(75, 'a'), std::string(60, 'a')},
      {std::string(59, 'b') + " c", std::string(59, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleComposition::cleanTitle(c.answer), c.title) << c.answer;
}

class TitleCompositionTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    engine = std::make_shared<ScriptedEngine>();
    auto handles = appHandles();
    handles.sharedGemmaEngine = [this] { return engine; };
    installAppHandles(handles);
  }
  std::shared_ptr<ScriptedEngine> engine;
};

TEST_F(TitleCompositionTest, TitlesARecordingFromItsTranscript) {
  addRecording("doc-a", DocumentKind::meeting, {std::string(20, 'a'), std::string(19, 'b')});  // 40 characters joined
  engine->pieces = {"Budget ", "Review."};
  EXPECT_EQ(TitleComposition::autoTitle("doc-a"), "Budget Review");
  ASSERT_EQ(engine->prompts.size(), 1u);
  EXPECT_EQ(engine->prompts[0].system, TitleComposition::kSystemPrompt);
  EXPECT_EQ(engine->prompts[0].user, "Title this transcript:\n\n" + std::string(20, 'a') + " " + std::string(19, 'b'));
  EXPECT_EQ(engine->options[0].maxTokens, 24);
  EXPECT_TRUE(engine->options[0].denseOnly);
  auto row = db().documentStrict(DocumentID("doc-a"));
  EXPECT_EQ(row->title, "Budget Review");
  EXPECT_EQ(row->duration, 60.0);
  EXPECT_EQ(indexed(), std::vector<std::string>{"doc-a"});

  // The same answer again: nothing written.
  EXPECT_EQ(TitleComposition::autoTitle("doc-a"), std::nullopt);
}

TEST_F(TitleCompositionTest, LeavesRecordingsAlone) {
  addRecording("doc-short", DocumentKind::meeting, {std::string(20, 'a'), std::string(18, 'b')});  // 39
  engine->pieces = {"Budget Review"};
  EXPECT_EQ(TitleComposition::autoTitle("doc-short"), std::nullopt);
  EXPECT_TRUE(engine->prompts.empty());

  addRecording("doc-named", DocumentKind::meeting, {std::string(60, 'n')});
  ASSERT_TRUE(writeTitleOverride("doc-named", "Mine"));
  EXPECT_EQ(TitleComposition::autoTitle("doc-named"), std::nullopt);
  writeFile(titleOverridesURL(), "");  // unreadable: everyone counts as named
  addRecording("doc-any", DocumentKind::meeting, {std::string(60, 'z')});
  EXPECT_EQ(TitleComposition::autoTitle("doc-any"), std::nullopt);
  EXPECT_TRUE(engine->prompts.empty());
  fs::remove(titleOverridesURL());

  engine->fails = true;
  EXPECT_EQ(TitleComposition::autoTitle("doc-any"), std::nullopt);
  EXPECT_EQ(db().documentStrict(DocumentID("doc-any"))->title, "Weekly sync");
  engine->fails = false;

  failIndexStep("updateTitle");
  EXPECT_EQ(TitleComposition::autoTitle("doc-any"), std::nullopt);  // a failed write returns none
  IndexDatabase::clearFaultInjector();
  EXPECT_TRUE(indexed().empty());
}

TEST_F(TitleCompositionTest, NoTitleWhenTheLibraryWasErasedOrTheRowDeletedMeanwhile) {
  addRecording("doc-a", DocumentKind::meeting, {std::string(60, 'a')});
  struct ErasingEngine : inference::LanguageEngine {
    std::function<void()> during;
    TextPieces generate(const inference::Prompt&, const inference::GenOptions&) override {
      during();
      auto channel = Channel<std::string>::make();
      channel->send("Budget Review");
      channel->finish();
      return channel;
    }
    void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                            const inference::StructuredTarget&) override {}
  };
  auto erasing = std::make_shared<ErasingEngine>();
  auto handles = appHandles();
  handles.sharedGemmaEngine = [erasing] { return erasing; };
  installAppHandles(handles);

  erasing->during = [] { VaultWriters::shared().beginErasure(); };
  EXPECT_EQ(TitleComposition::autoTitle("doc-a"), std::nullopt);
  erasing->during = [this] { db().deleteDocument(DocumentID("doc-a")); };
  EXPECT_EQ(TitleComposition::autoTitle("doc-a"), std::nullopt);
  EXPECT_FALSE(db().documentStrict(DocumentID("doc-a")));  // not brought back
}

}  // namespace
}  // namespace tessary::docops::testing
