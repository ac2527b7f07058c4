// Computed members and equality of the domain values.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Core/Domain/AssetReadiness.h"
#include "Core/Domain/ChatRecords.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Engine.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Scope.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/SourceSnapshot.h"
#include "Core/Domain/Template.h"

namespace tessary {
namespace {

TEST(OutputValues, IsCurrentOnlyForTheSameRecordedRevision) {
  const struct {
    std::optional<std::int64_t> stored;
    std::optional<std::int64_t> current;
    bool expected;
  } cases[] = {
      {7, 7, true},
      {7, 8, false},
      {std::nullopt, 7, false},
      {7, std::nullopt, false},
      {std::nullopt, std::nullopt, false},
      {0, 0, true},
      {-1, 1, false},
  };
  for (const auto& c : cases) {
    Output output{.id = OutputID("o"),
                  .documentID = DocumentID("d"),
                  .kind = OutputKind::create("dictation"),
                  .engine = Engine::afm,
                  .createdAt = {},
                  .transcriptRevision = c.stored};
    EXPECT_EQ(output.isCurrent(c.current), c.expected)
        << c.stored.value_or(-99) << " vs " << c.current.value_or(-99);
  }
}

TEST(OutputValues, KindNamesSubtypeAndEquality) {
  EXPECT_EQ(OutputKind::summary("edited").kind(), "summary");
  EXPECT_EQ(OutputKind::summary("edited").subtype(), "edited");
  EXPECT_EQ(OutputKind::translation(Language("en")).kind(), "translation");
  EXPECT_EQ(OutputKind::translation(Language("en")).subtype(), "en");
  EXPECT_EQ(OutputKind::create("dictation").kind(), "create");
  EXPECT_EQ(OutputKind::create("dictation").subtype(), "dictation");
  EXPECT_NE(OutputKind::summary("x"), OutputKind::create("x"));
  EXPECT_EQ(OutputKind::translation(Language::english()),
            OutputKind(OutputKind::Translation{Language("en")}));

  EXPECT_EQ(TemplateKind::voiceMode(), TemplateKind::voiceMode());
  EXPECT_NE(TemplateKind::summary("a"), TemplateKind::summary("b"));
}

TEST(EngineValues, TasksCompareByCaseAndPayload) {
  EXPECT_NE(InferenceTask::summary("action-items"), InferenceTask::summary("decisions"));
  EXPECT_EQ(InferenceTask::translate(Language("en")), InferenceTask::translate(Language::english()));
  EXPECT_EQ(InferenceTask::memoryChat(), InferenceTask::memoryChat());
  EXPECT_NE(InferenceTask::memoryChat(), InferenceTask::router());
  EXPECT_NE(InferenceTask::create("x"), InferenceTask::summary("x"));
  ASSERT_TRUE(InferenceTask::create("email").as<InferenceTask::Create>());
  EXPECT_EQ(InferenceTask::create("email").as<InferenceTask::Create>()->kind, "email");

  EXPECT_EQ(allCases<Engine>(), (std::array{Engine::speechAnalyzer, Engine::afm, Engine::gemmaE4B,
                                            Engine::parakeet, Engine::pcc}));
  EXPECT_EQ(fromRawValue<Engine>("gemma-e4b"), Engine::gemmaE4B);
  EXPECT_EQ(fromRawValue<Engine>("gemmaE4B"), std::nullopt);
  EXPECT_EQ(allCases<DocumentKind>(),
            (std::array{DocumentKind::meeting, DocumentKind::importedFile, DocumentKind::dictation}));
  EXPECT_EQ(fromRawValue<CaptureSource>("import"), CaptureSource::importFile);
  EXPECT_EQ(fromRawValue<DocumentKind>("import"), DocumentKind::importedFile);
}

TEST(ChatValues, StatusPredicatesAndScopeLabels) {
  const struct {
    ChatMessageStatus status;
    bool inFlight, complete, retryable;
  } cases[] = {
      {ChatMessageStatus::pending, true, false, true},   {ChatMessageStatus::answering, true, false, true},
      {ChatMessageStatus::complete, false, true, false}, {ChatMessageStatus::stopped, false, false, true},
      {ChatMessageStatus::failed, false, false, true},
  };
  ASSERT_EQ(allCases<ChatMessageStatus>().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(rawValue(c.status));
    EXPECT_EQ(allCases<ChatMessageStatus>()[i], c.status);
    EXPECT_EQ(wasInFlight(c.status), c.inFlight);
    EXPECT_EQ(isComplete(c.status), c.complete);
    EXPECT_EQ(isRetryable(c.status), c.retryable);
  }
  EXPECT_EQ(ChatSourceScope::defaultScope().label(), "Meetings & transcripts");
  EXPECT_EQ(ChatSourceScope::withDictations().label(), "Meetings, transcripts & dictations");

  ChatRecord message{.id = "A", .threadID = "T", .role = "assistant", .text = "", .createdAt = {}};
  ChatRecord other = message;
  other.degraded = true;
  EXPECT_NE(message, other);
  other = message;
  other.citationsJSON = "";
  EXPECT_NE(message, other);
}

TEST(PcmValues, FramesAndDurations) {
  const struct {
    std::size_t samples;
    AudioFormat format;
    std::size_t frames;
    double seconds;
  } cases[] = {
      {16000, AudioFormat::pcm16kMono(), 16000, 1.0},
      {24000, AudioFormat::pcm16kMono(), 24000, 1.5},
      {0, AudioFormat::pcm16kMono(), 0, 0.0},
      {100, {0, 1}, 100, 0.0},
      {100, {-8000, 1}, 100, 0.0},
      {5, {2, 2}, 2, 1.0},
      {7, {1, 0}, 7, 7.0},
      {7, {1, -3}, 7, 7.0},
      {48000, {48000, 2}, 24000, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.samples << " samples, " << c.format.sampleRate << " Hz, "
                                      << c.format.channels << " channels");
    const PCMBuffer buffer{std::vector<float>(c.samples, 0.5f), c.format};
    EXPECT_EQ(buffer.frameCount(), c.frames);
    EXPECT_EQ(buffer.duration(), c.seconds);
    EXPECT_EQ((PCMChunk{buffer.samples, c.format, 0, ChunkSource::mixed}.frameCount()), c.frames);
  }
}

TEST(PcmValues, ChunksCompareAllFieldsWithFloatSamples) {
  const PCMChunk chunk{{0.0f, 1.0f}, AudioFormat::pcm16kMono(), 2.0, ChunkSource::you};
  EXPECT_EQ(chunk, (PCMChunk{{-0.0f, 1.0f}, AudioFormat::pcm16kMono(), 2.0, ChunkSource::you}));
  EXPECT_NE(chunk, (PCMChunk{{0.0f, 1.0f}, AudioFormat::pcm16kMono(), 2.0, ChunkSource::others}));
  EXPECT_NE(chunk, (PCMChunk{{0.0f, 1.0f}, AudioFormat::pcm16kMono(), 2.5, ChunkSource::you}));
  EXPECT_NE(chunk, (PCMChunk{{0.0f}, AudioFormat::pcm16kMono(), 2.0, ChunkSource::you}));
}

TEST(SegmentValues, DurationIsEndMinusStartWhenBothAreKnown) {
  const struct {
    std::optional<double> start, end, duration;
  } cases[] = {
      {10, 12.5, 2.5},
      {10, std::nullopt, std::nullopt},
      {std::nullopt, 3, std::nullopt},
      {4, 3, -1},
  };
  for (const auto& c : cases) {
    const Segment segment{.id = SegmentID("s"),
                          .documentID = DocumentID("d"),
                          .idx = 0,
                          .source = SegmentSource::transcript,
                          .tsStart = c.start,
                          .tsEnd = c.end,
                          .text = ""};
    EXPECT_EQ(segment.duration(), c.duration);
  }
}

TEST(ScopeValues, IsAllOnlyWithoutAnyFilter) {
  EXPECT_TRUE(Scope::all().isAll());
  EXPECT_FALSE(Scope::document(DocumentID("")).isAll());
  EXPECT_FALSE(Scope{.since = Date{}}.isAll());
  EXPECT_FALSE(Scope{.kind = DocumentKind::meeting}.isAll());
  const Date instant = Date::fromReferenceSeconds(5);
  EXPECT_FALSE((Scope{.since = instant, .until = instant}.isAll()));
  EXPECT_EQ(Scope::document(DocumentID("d")), Scope{.documentID = DocumentID("d")});
}

TEST(SnapshotValues, EqualOnlyWithAllCounters) {
  const SourceSnapshot zero{DocumentID("d"), 0, 0};
  EXPECT_EQ(zero, (SourceSnapshot{DocumentID("d"), 0, 0}));
  EXPECT_NE(zero, (SourceSnapshot{DocumentID("d"), 1, 0}));
  EXPECT_NE(zero, (SourceSnapshot{DocumentID("e"), 0, 0}));
}

TEST(AssetReadinessValues, CombineParts) {
  using R = AssetReadiness;
  const struct {
    const char* name;
    std::vector<R> parts;
    R expected;
  } cases[] = {
      {"empty", {}, R::missing()},
      {"one ready", {R::ready("/a")}, R::ready("/a")},
      {"one partial", {R::partial({"x"})}, R::partial({"x"})},
      {"one missing", {R::missing()}, R::missing()},
      {"all ready keeps the first", {R::ready("/a"), R::ready("/b")}, R::ready("/a")},
      {"partials join names in order",
       {R::missing(), R::partial({"a", "b"}), R::partial({"c", "a"})},
       R::partial({"a", "b", "c", "a"})},
      {"ready beside missing", {R::ready("/a"), R::missing()}, R::partial({})},
      {"empty partial beside missing", {R::partial({}), R::missing()}, R::partial({})},
      {"missing twice", {R::missing(), R::missing()}, R::missing()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(R::combine(c.parts), c.expected);
  }
}

TEST(AssetReadinessValues, DerivedValues) {
  const AssetReadiness ready = AssetReadiness::ready("/models/gemma");
  EXPECT_TRUE(ready.isReady());
  EXPECT_FALSE(ready.isPartial());
  EXPECT_EQ(ready.directory(), std::filesystem::path("/models/gemma"));
  EXPECT_TRUE(AssetReadiness::partial({}).isPartial());
  EXPECT_EQ(AssetReadiness::partial({"a"}).directory(), std::nullopt);
  EXPECT_EQ(AssetReadiness::missing().directory(), std::nullopt);
  EXPECT_NE(AssetReadiness::partial({"a", "b"}), AssetReadiness::partial({"b", "a"}));
  EXPECT_NE(AssetReadiness::ready("/a"), AssetReadiness::ready("/b"));
}

}  // namespace
}  // namespace tessary
