#include "Pipelines/Content/ContentActionPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Pipelines/Content/RecordChunking.h"
#include "Pipelines/tests/Support/FakeDocumentStore.h"
#include "Pipelines/tests/Support/Golden.h"
#include "Pipelines/tests/Support/ScopedEnvironment.h"
#include "Pipelines/tests/Support/ScriptedTextEngine.h"
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary {
namespace {

using pipelines::testing::EngineFailure;
using pipelines::testing::FakeDocumentStore;
using pipelines::testing::readGolden;
using pipelines::testing::ScopedEnvironment;
using pipelines::testing::ScriptedAnswer;
using pipelines::testing::ScriptedTextEngine;
using pipelines::testing::StoreFailure;

const DocumentID kDoc("doc_7");
const std::filesystem::path kGolden = tessary::testing::sourceFolder(__FILE__) / "golden";

Segment segment(std::int64_t idx, std::optional<std::string> speaker, std::string text) {
  return Segment{.id = SegmentID("seg_" + std::to_string(idx)),
                 .documentID = kDoc,
                 .idx = idx,
                 .speaker = std::move(speaker),
                 .tsStart = static_cast<double>(idx),
                 .text = std::move(text)};
}

// Space-separated words "w1 … wn".
std::string words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? " w" : "w") + std::to_string(i);
  return text;
}

class ContentActionPipelineTest : public ::testing::Test {
 protected:
  ContentActionPipelineTest() {
    store->source.segments = {segment(0, "Ana", "We ship Friday.")};
    store->source.snapshot = SourceSnapshot{kDoc, 3, 11};
  }

  ContentActionPipeline make(std::optional<std::int64_t> threshold = std::nullopt,
                             std::optional<std::int64_t> chunkWords = std::nullopt,
                             ContentActionPipeline::ReadingChooser reading = nullptr,
                             ContentActionPipeline::EngineChooser chooser = nullptr) {
    if (!reading) reading = [](const OutputKind&) { return LongRecordReading::meetingSummaries(); };
    return ContentActionPipeline(
        store, engine, Engine::gemmaE4B, [] { return Date::fromReferenceSeconds(1000); },
        &ContentActionPipeline::defaultPromptBuilder,
        [this] {
          const int opened = erasures.load();
          return [this, opened] { return erasures.load() == opened; };
        },
        std::move(reading), threshold, chunkWords, std::move(chooser));
  }

  // The record as one text of `count` whitespace words, label included.
  void useRecordOfWords(int count) { store->source.segments = {segment(0, "A", words(count - 1))}; }

  ScopedEnvironment noThreshold{ContentActionPipeline::kThresholdVariable, std::nullopt};
  ScopedEnvironment noChunkWords{ContentActionPipeline::kChunkWordsVariable, std::nullopt};
  std::shared_ptr<FakeDocumentStore> store = std::make_shared<FakeDocumentStore>();
  std::shared_ptr<ScriptedTextEngine> engine = std::make_shared<ScriptedTextEngine>([](const std::string&) {
    return ScriptedAnswer{{"  Done ", "text.\n"}};
  });
  std::atomic<int> erasures{0};
};

bool isMapPrompt(const std::string& prompt) {
  return prompt.starts_with("This is part ");
}

TEST(ContentActionPromptsTest, DefaultPromptsAndPreparedTextMatchTheirGoldenTexts) {
  const std::string transcript = "Ana: We ship Friday.";
  EXPECT_EQ(ContentActionPipeline::defaultPromptBuilder(OutputKind::summary("standup"), transcript),
            readGolden(kGolden, "default-summary.txt"));
  EXPECT_EQ(ContentActionPipeline::defaultPromptBuilder(OutputKind::translation(Language("es")), transcript),
            readGolden(kGolden, "default-translation.txt"));
  EXPECT_EQ(ContentActionPipeline::defaultPromptBuilder(OutputKind::create("email"), transcript),
            readGolden(kGolden, "default-create.txt"));
  EXPECT_EQ(ContentActionPipeline::preparedText(transcript, "Agenda: pricing, hiring"),
            readGolden(kGolden, "prepared-transcript.txt"));
  EXPECT_EQ(ContentActionPipeline::preparedText(transcript, ""), transcript);
}

TEST_F(ContentActionPipelineTest, OnePassWritesTheFileThenRecordsTheOutputAgainstTheSnapshot) {
  const TemplateRecipe recipe{1, "tpl_1", "Standup", "Summarise", "Work"};
  const auto produced = make().produce(kDoc, OutputKind::summary("standup"), std::nullopt, std::nullopt,
                                       std::string("brief"), recipe);

  EXPECT_EQ(produced.text, "Done text.");
  EXPECT_EQ(engine->prompts(), std::vector<std::string>{readGolden(kGolden, "default-summary.txt")});
  EXPECT_EQ(store->calls(), (std::vector<std::string>{"readSource", "writeDerived", "recordOutput"}));
  EXPECT_EQ(store->derivedBodies, std::vector<std::string>{"Done text."});

  const Output& output = produced.output;
  EXPECT_TRUE(output.id.rawValue().starts_with("out_"));
  EXPECT_EQ(output.id.rawValue().size(), 40u);
  EXPECT_EQ(output.id.rawValue(), text::lowercased(output.id.rawValue()));
  EXPECT_EQ(output.documentID, kDoc);
  EXPECT_EQ(output.kind, OutputKind::summary("standup"));
  EXPECT_EQ(output.path, store->derivedPath);
  EXPECT_EQ(output.lang, std::nullopt);
  EXPECT_EQ(output.engine, Engine::gemmaE4B);
  EXPECT_EQ(output.createdAt, Date::fromReferenceSeconds(1000));
  EXPECT_EQ(output.mode, "brief");
  EXPECT_EQ(output.cleanup, std::nullopt);
  EXPECT_EQ(output.templateRecipe, recipe);
  EXPECT_EQ(output.transcriptRevision, 11);
  EXPECT_EQ(store->outputs, std::vector<Output>{output});
  EXPECT_EQ(store->recordedSnapshots, std::vector<std::optional<SourceSnapshot>>{store->source.snapshot});
}

TEST_F(ContentActionPipelineTest, WithoutSnapshotOrFileTheOutputHasNeitherRevisionNorPath) {
  store->source.snapshot.reset();
  store->derivedPath = "";
  const Output output = make().create(kDoc, "email");
  EXPECT_EQ(output.path, std::nullopt);
  EXPECT_EQ(output.transcriptRevision, std::nullopt);
  EXPECT_EQ(store->recordedSnapshots, std::vector<std::optional<SourceSnapshot>>{std::nullopt});
}

TEST_F(ContentActionPipelineTest, TheThresholdDecidesBetweenOnePassAndTheLongPath) {
  const struct {
    int recordWords;
    std::optional<std::string> environment;
    std::optional<std::int64_t> override;
    bool longPath;
  } cases[] = {
      {8500, std::nullopt, std::nullopt, false},
      {8501, std::nullopt, std::nullopt, true},
      {8501, "not a number", std::nullopt, true},
      {8500, "", std::nullopt, false},
      {8500, "8.5e3", std::nullopt, false},
      {2, "0", std::nullopt, true},
      {2, "+1", std::nullopt, true},
      {20, "+20", std::nullopt, false},
      {20, "5", 100, false},
      {20, "500", 5, true},
  };
  for (const auto& c : cases) {
    ScopedEnvironment threshold(ContentActionPipeline::kThresholdVariable, c.environment);
    auto localEngine =
        std::make_shared<ScriptedTextEngine>([](const std::string&) { return ScriptedAnswer{{"summary"}}; });
    engine = localEngine;
    useRecordOfWords(c.recordWords);
    ::testing::internal::CaptureStderr();
    make(c.override).summarize(kDoc, "meeting");
    const std::string log = ::testing::internal::GetCapturedStderr();
    const auto prompts = localEngine->prompts();
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(isMapPrompt(prompts.front()), c.longPath)
        << c.recordWords << " words, environment " << c.environment.value_or("(unset)");
    EXPECT_EQ(log.find("[ContentActionPipeline] map-reduce: ") == 0, c.longPath) << log;
  }
}

TEST_F(ContentActionPipelineTest, WindowSizeComesFromOverrideThenEnvironmentThenDefault) {
  // 5 speaker blocks of 10 words, separated by blank lines.
  store->source.segments.clear();
  for (int i = 0; i < 5; ++i) {
    store->source.segments.push_back(segment(i, "S" + std::to_string(i), words(9)));
  }
  const struct {
    std::optional<std::string> environment;
    std::optional<std::int64_t> override;
    std::size_t windows;
  } cases[] = {
      {std::nullopt, std::nullopt, 1}, {"20", std::nullopt, 3}, {"x20", std::nullopt, 1},
      {"10", std::nullopt, 5},         {"10", 4000, 1},         {std::nullopt, 30, 2},
  };
  for (const auto& c : cases) {
    ScopedEnvironment chunkWords(ContentActionPipeline::kChunkWordsVariable, c.environment);
    auto localEngine =
        std::make_shared<ScriptedTextEngine>([](const std::string&) { return ScriptedAnswer{{"summary"}}; });
    engine = localEngine;
    ::testing::internal::CaptureStderr();
    make(0, c.override).summarize(kDoc, "meeting");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(localEngine->prompts().size(), c.windows + 1) << c.environment.value_or("(unset)");
    EXPECT_EQ(
        log, "[ContentActionPipeline] map-reduce: " + std::to_string(c.windows) + " windows \u2192 reduce\n");
  }
}

TEST_F(ContentActionPipelineTest, TranslationIsOnePassFromTheSegmentTextsAlone) {
  store->source.segments = {segment(0, "Ana", " Hola " + words(5000)), segment(1, "Ben", words(5000) + "\n")};
  const Output output = make().translate(kDoc, Language("es"));
  ASSERT_EQ(engine->prompts().size(), 1u);
  EXPECT_EQ(engine->prompts()[0],
            ContentActionPipeline::defaultPromptBuilder(OutputKind::translation(Language("es")),
                                                        "Hola " + words(5000) + "\n" + words(5000)));
  EXPECT_EQ(output.lang, Language("es"));
  EXPECT_EQ(output.kind, OutputKind::translation(Language("es")));
}

TEST_F(ContentActionPipelineTest, PreparationStandsBeforeASummaryTranscriptOnly) {
  auto pipeline = make();
  pipeline.summarize(kDoc, "standup", std::string(" \n  \n"));
  pipeline.summarize(kDoc, "standup", std::string("\n Agenda: pricing, hiring \n"));
  pipeline.produce(kDoc, OutputKind::create("email"), std::nullopt, std::string("Agenda"), std::nullopt,
                   std::nullopt);
  const auto prompts = engine->prompts();
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[0], readGolden(kGolden, "default-summary.txt"));
  EXPECT_EQ(prompts[1], ContentActionPipeline::defaultPromptBuilder(
                            OutputKind::summary("standup"), readGolden(kGolden, "prepared-transcript.txt")));
  EXPECT_EQ(prompts[2], readGolden(kGolden, "default-create.txt"));
}

TEST_F(ContentActionPipelineTest, NothingIsWrittenWhenThereIsNoTranscriptOrNoText) {
  const auto expectFailure = [&](const OutputKind& kind, TessaryError::Case which,
                                 const std::string& message) {
    try {
      make().produce(kDoc, kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
      ADD_FAILURE() << "expected: " << message;
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), which);
      EXPECT_EQ(error.message(), message);
    }
  };

  store->source.segments = {segment(0, "Ana", "  \n"), segment(1, std::nullopt, "")};
  expectFailure(OutputKind::summary("x"), TessaryError::Case::invalidInput,
                "ContentActionPipeline: document doc_7 has no transcript segments to summary");
  expectFailure(OutputKind::translation(Language("fr")), TessaryError::Case::invalidInput,
                "ContentActionPipeline: document doc_7 has no transcript segments to translation");
  expectFailure(OutputKind::create("memo"), TessaryError::Case::invalidInput,
                "ContentActionPipeline: document doc_7 has no transcript segments to create");
  EXPECT_TRUE(engine->prompts().empty());

  store->source.segments = {segment(0, "Ana", "Hello")};
  engine = std::make_shared<ScriptedTextEngine>([](const std::string&) {
    return ScriptedAnswer{{" ", "\n"}};
  });
  expectFailure(OutputKind::create("memo"), TessaryError::Case::unsupported,
                "ContentActionPipeline: engine produced no output for create \u2014 is a model available?");

  engine = std::make_shared<ScriptedTextEngine>([](const std::string&) {
    return ScriptedAnswer{{"partial"}, "model crashed"};
  });
  EXPECT_THROW(make().summarize(kDoc, "x"), EngineFailure);
  EXPECT_EQ(store->callCount("writeDerived"), 0);
  EXPECT_EQ(store->callCount("recordOutput"), 0);
}

// Each way an action can fail after reading, with what the caller gets and
// what is left on disk.
TEST_F(ContentActionPipelineTest, FailedCommitsCleanUpTheDerivedFile) {
  enum class Erase { never, duringGeneration, duringWrite };
  enum class Outcome { ok, storeFailure, libraryErased, leftBehind };
  const struct {
    std::string name;
    std::set<std::string> failing;
    Erase erase;
    std::string derivedPath;
    Outcome outcome;
    std::vector<std::string> calls;
    std::string commitFailure;  // for leftBehind
    bool fileLeft;
  } cases[] = {
      {"read fails",
       {"readSource"},
       Erase::never,
       "/n/d.md",
       Outcome::storeFailure,
       {"readSource"},
       "",
       false},
      {"erased before write",
       {},
       Erase::duringGeneration,
       "/n/d.md",
       Outcome::libraryErased,
       {"readSource"},
       "",
       false},
      {"write fails",
       {"writeDerived"},
       Erase::never,
       "/n/d.md",
       Outcome::storeFailure,
       {"readSource", "writeDerived"},
       "",
       false},
      {"erased after write",
       {},
       Erase::duringWrite,
       "/n/d.md",
       Outcome::libraryErased,
       {"readSource", "writeDerived", "removeDerived"},
       "",
       false},
      {"erased after write, removal fails",
       {"removeDerived"},
       Erase::duringWrite,
       "/n/d.md",
       Outcome::leftBehind,
       {"readSource", "writeDerived", "removeDerived"},
       "Your data was deleted while this was being generated, so it was not saved.",
       true},
      {"erased after writing nothing",
       {},
       Erase::duringWrite,
       "",
       Outcome::libraryErased,
       {"readSource", "writeDerived"},
       "",
       false},
      {"record refused",
       {"recordOutput"},
       Erase::never,
       "/n/d.md",
       Outcome::storeFailure,
       {"readSource", "writeDerived", "recordOutput", "removeDerived"},
       "",
       false},
      {"record refused, removal fails",
       {"recordOutput", "removeDerived"},
       Erase::never,
       "/n/d.md",
       Outcome::leftBehind,
       {"readSource", "writeDerived", "recordOutput", "removeDerived"},
       "recordOutput failed",
       true},
      {"record refused without file",
       {"recordOutput"},
       Erase::never,
       "",
       Outcome::storeFailure,
       {"readSource", "writeDerived", "recordOutput"},
       "",
       false},
      {"committed",
       {},
       Erase::never,
       "/n/d.md",
       Outcome::ok,
       {"readSource", "writeDerived", "recordOutput"},
       "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store = std::make_shared<FakeDocumentStore>();
    store->source.segments = {segment(0, "Ana", "We ship Friday.")};
    store->failing = c.failing;
    store->derivedPath = c.derivedPath;
    if (c.erase == Erase::duringWrite) store->onWriteDerived = [this] { ++erasures; };
    engine = std::make_shared<ScriptedTextEngine>([&](const std::string&) {
      if (c.erase == Erase::duringGeneration) ++erasures;
      return ScriptedAnswer{{"text"}};
    });

    Outcome outcome = Outcome::ok;
    try {
      make().summarize(kDoc, "meeting");
    } catch (const StoreFailure&) {
      outcome = Outcome::storeFailure;
    } catch (const ContentActionPipeline::LibraryErased& error) {
      outcome = Outcome::libraryErased;
      EXPECT_STREQ(error.what(),
                   "Your data was deleted while this was being generated, so it was not saved.");
    } catch (const ContentActionPipeline::GeneratedContentLeftBehind& error) {
      outcome = Outcome::leftBehind;
      EXPECT_EQ(error, ContentActionPipeline::GeneratedContentLeftBehind(c.derivedPath, c.commitFailure,
                                                                         "removeDerived failed"));
      EXPECT_STREQ(
          error.what(),
          "That couldn\u2019t be saved, and the generated file couldn\u2019t be removed either \u2014 some "
          "generated content is still on this computer.");
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(store->calls(), c.calls);
    EXPECT_EQ(store->files.contains(c.derivedPath), c.fileLeft);
  }
}

TEST_F(ContentActionPipelineTest, EmptyWindowSummariesAreDroppedAndTheRestNumberedInOrder) {
  store->source.segments.clear();
  for (int i = 0; i < 5; ++i) store->source.segments.push_back(segment(i, "S" + std::to_string(i), words(9)));
  engine = std::make_shared<ScriptedTextEngine>([](const std::string& prompt) {
    for (const char* quiet : {"This is part 2 ", "This is part 4 "}) {
      if (prompt.starts_with(quiet)) return ScriptedAnswer{{" \n"}};
    }
    if (isMapPrompt(prompt)) return ScriptedAnswer{{"Sum ", prompt.substr(13, 1), "\n"}};
    return ScriptedAnswer{{"\nFinal text\n"}};
  });

  ::testing::internal::CaptureStderr();
  const auto produced = make(0, 10).produce(kDoc, OutputKind::summary("meeting"), std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[ContentActionPipeline] map-reduce: 5 windows \u2192 reduce\n");

  const auto prompts = engine->prompts();
  ASSERT_EQ(prompts.size(), 6u);
  // The blank line after a block still fits its window.
  EXPECT_EQ(prompts[1], LongRecordReading::meetingWindowPrompt(2, 5, "S1: " + words(9) + "\n"));
  EXPECT_EQ(prompts[5],
            ContentActionPipeline::defaultPromptBuilder(
                OutputKind::summary("meeting"),
                "Ordered section summaries of a long meeting:\n\n\u2014 Section 1 \u2014\nSum 1\n\n"
                "\u2014 Section 2 \u2014\nSum 3\n\n\u2014 Section 3 \u2014\nSum 5"));
  EXPECT_EQ(produced.text, "Final text");
}

TEST_F(ContentActionPipelineTest, ALongRecordWithoutAnyWindowSummaryFailsWithoutWriting) {
  useRecordOfWords(30);
  engine = std::make_shared<ScriptedTextEngine>([](const std::string&) { return ScriptedAnswer{{"  "}}; });
  const auto noWindows = [](const OutputKind&) {
    auto plan = LongRecordReading::meetingSummaries();
    plan.chunk = [](const std::string&, std::int64_t) { return std::vector<std::string>{}; };
    return plan;
  };
  for (const auto& reading :
       {ContentActionPipeline::ReadingChooser(noWindows), ContentActionPipeline::ReadingChooser()}) {
    ::testing::internal::CaptureStderr();
    try {
      make(0, std::nullopt, reading).summarize(kDoc, "meeting");
      ADD_FAILURE();
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_EQ(error.message(), "ContentActionPipeline: map-reduce produced no window summaries");
    }
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(store->callCount("writeDerived"), 0);
}

// A plan that reads every record, hands two words of lead on and writes the
// combined record heading by heading.
LongRecordReading sectionedPlan(std::vector<std::string>* leads, std::vector<RecordSection> sections) {
  return LongRecordReading(
      [leads](std::int64_t part, std::int64_t count, const std::string& window, const std::string& lead) {
        leads->push_back(lead);
        return "MAP " + std::to_string(part) + "/" + std::to_string(count) + "\n" + window;
      },
      [](const std::vector<WindowResult>& results) {
        std::string combined;
        for (const auto& r : results) combined += r.result + "\n";
        return combined;
      },
      [](const std::string& record, std::int64_t) { return longrecord::chunkLines(record, 1); }, true, 2,
      LongRecordReading::Sections([sections](const std::vector<WindowResult>&) { return sections; }), 0,
      [](const std::string& text) { return text + "\n<end>"; });
}

TEST_F(ContentActionPipelineTest, ASectionedRecordIsWrittenHeadingByHeading) {
  store->source.segments = {segment(0, "Ana", "one two three"), segment(1, "Ben", "four five")};
  std::vector<std::string> leads;
  const std::vector<RecordSection> sections{
      {"Plan", "r1"}, {"Plan", "r2"}, {"Notes", "r3"}, {"Plan", "r4"}, {"Risks", "r5"}};
  engine = std::make_shared<ScriptedTextEngine>([](const std::string& prompt) {
    if (prompt.starts_with("MAP ")) return ScriptedAnswer{{"window summary"}};
    if (prompt.ends_with("r1")) return ScriptedAnswer{{"## Plan\n- call Friday\n## Extra\nignored"}};
    if (prompt.ends_with("r2")) return ScriptedAnswer{{"Not discussed."}};
    if (prompt.ends_with("r3")) return ScriptedAnswer{{"noted\n"}};
    if (prompt.ends_with("r4")) return ScriptedAnswer{{"- labs"}};
    return ScriptedAnswer{{"## Risks\n"}};
  });
  ::testing::internal::CaptureStderr();
  const auto produced =
      make(std::nullopt, std::nullopt, [&](const OutputKind&) { return sectionedPlan(&leads, sections); })
          .produce(kDoc, OutputKind::summary("soap"), std::nullopt, std::string("Prep"), std::nullopt,
                   std::nullopt);
  const std::string log = ::testing::internal::GetCapturedStderr();

  // Windows are the lines "Ana: one two three", "", "Ben: four five": the first
  // turn is longer than the lead and is shortened; the blank one hands none on.
  EXPECT_EQ(leads, (std::vector<std::string>{"", "Ana: \u2026 two three", ""}));
  EXPECT_EQ(log,
            "[ContentActionPipeline] map-reduce: 3 windows \u2192 reduce\n"
            "[ContentActionPipeline] record of 6 words \u2192 written by section\n");
  EXPECT_EQ(
      produced.text,
      "## Plan\n- call Friday\n\n## Notes\nnoted\n\n## Plan\n- labs\n\n## Risks\nNot discussed.\n<end>");
  // Section prompts carry the preparation before their record.
  const auto prompts = engine->prompts();
  EXPECT_EQ(prompts[3], ContentActionPipeline::defaultPromptBuilder(
                            OutputKind::summary("soap"), ContentActionPipeline::preparedText("r1", "Prep")));
}

TEST_F(ContentActionPipelineTest, ShortRecordsStillTakeTheLongPathWhenThePlanReadsEveryRecord) {
  useRecordOfWords(10);
  std::vector<std::string> leads;
  auto plan = sectionedPlan(&leads, {});
  plan.sectionedAboveWords = 1000;  // reduced in one prompt
  ::testing::internal::CaptureStderr();
  make(std::nullopt, std::nullopt, [&](const OutputKind&) { return plan; }).summarize(kDoc, "soap");
  ::testing::internal::GetCapturedStderr();
  const auto prompts = engine->prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "MAP 1/1\nA: " + words(9));
}

TEST_F(ContentActionPipelineTest, TheKindChooserPicksTheEngineForEveryPromptOfItsKind) {
  auto special =
      std::make_shared<ScriptedTextEngine>([](const std::string&) { return ScriptedAnswer{{"note"}}; });
  const auto chooser = [special](const OutputKind& kind) -> std::shared_ptr<const TextGenerating> {
    const auto* summary = kind.as<OutputKind::Summary>();
    if (summary && summary->category == "soap") return special;
    return nullptr;
  };
  auto pipeline = make(std::nullopt, std::nullopt, nullptr, chooser);
  pipeline.summarize(kDoc, "soap");
  pipeline.summarize(kDoc, "meeting");
  EXPECT_EQ(special->prompts().size(), 1u);
  EXPECT_EQ(engine->prompts().size(), 1u);
}

}  // namespace
}  // namespace tessary
