#include "Pipelines/Recording/ImportPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/TaskContext.h"
#include "Pipelines/Ports/Stubs.h"
#include "Pipelines/tests/Recording/FakeAudio.h"
#include "Pipelines/tests/Support/FakeDocumentStore.h"
#include "Pipelines/tests/Support/Golden.h"
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary {
namespace {

using pipelines::testing::FakeBatchTranscriber;
using pipelines::testing::FakeBlockDecoder;
using pipelines::testing::FakeDocumentStore;
using pipelines::testing::FakeWholeDecoder;
using pipelines::testing::StoreFailure;

const std::filesystem::path kFile = "/media/Team sync.m4a";
const std::filesystem::path kGolden = tessary::testing::sourceFolder(__FILE__) / "golden";
constexpr std::size_t kWindow = ImportPipeline::kWindowSamples;
constexpr std::size_t kSpan = ImportPipeline::kCutSearchSpan;

// A loud signal: every 20 ms frame has the same energy.
std::vector<float> loud(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = (i % 2 == 0) ? 0.5f : -0.5f;
  return samples;
}

void silence(std::vector<float>& samples, std::size_t from, std::size_t count) {
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(from + count), 0.0f);
}

// Per piece: a padded turn with a start, a blank turn and a turn without times.
std::vector<Segment> threeTurns(int piece, const PCMBuffer&, const DocumentID& id) {
  const std::string n = std::to_string(piece);
  return {Segment{.id = SegmentID("seg_a" + n),
                  .documentID = id,
                  .idx = 99,
                  .speaker = "S" + n,
                  .tsStart = 1.0,
                  .tsEnd = 2.0,
                  .text = "  turn " + n + "\n",
                  .words = std::vector<Word>{{"turn", 1.0, 1.5}}},
          Segment{.id = SegmentID("seg_b" + n), .documentID = id, .text = " \n "},
          Segment{.id = SegmentID("seg_c" + n), .documentID = id, .text = "untimed " + n}};
}

struct Harness {
  explicit Harness(std::shared_ptr<AudioDecoding> decoder, FakeBatchTranscriber::Answer answer = &threeTurns)
      : decoder(std::move(decoder)), transcriber(std::make_shared<FakeBatchTranscriber>(std::move(answer))) {}

  ImportPipeline pipeline() {
    return ImportPipeline(decoder, transcriber, store, [] { return Date::fromReferenceSeconds(500); });
  }
  ImportPipeline::Progress progressRecorder() {
    return [this](double value) { progress.push_back(value); };
  }

  std::shared_ptr<AudioDecoding> decoder;
  std::shared_ptr<FakeBatchTranscriber> transcriber;
  std::shared_ptr<FakeDocumentStore> store = std::make_shared<FakeDocumentStore>();
  std::vector<double> progress;
};

TEST(QuietestCutTest, FindsTheFirstQuietestFrameBeforeTheTarget) {
  std::vector<float> window = loud(kWindow + 5000);
  // Perfectly silent last two seconds: the first frame wins the tie.
  silence(window, kWindow - kSpan, kSpan);
  EXPECT_EQ(ImportPipeline::quietestCut(window, kWindow, kSpan), kWindow - kSpan + 160);

  window = loud(kWindow + 5000);
  silence(window, kWindow - kSpan + 320 * 57, 320);  // one silent frame on the grid
  EXPECT_EQ(ImportPipeline::quietestCut(window, kWindow, kSpan), kWindow - kSpan + 320 * 57 + 160);

  window = loud(kWindow + 5000);
  window[kWindow - kSpan + 10] = 0.0f;  // a slightly quieter first frame
  EXPECT_EQ(ImportPipeline::quietestCut(window, kWindow, kSpan), kWindow - kSpan + 160);
}

TEST(QuietestCutTest, ShortWindowsAndTargetsNearTheShortestCut) {
  const std::vector<float> samples = loud(5000);
  EXPECT_EQ(ImportPipeline::quietestCut(std::span(samples).first(3999), 4000, kSpan), 3999u);
  EXPECT_EQ(ImportPipeline::quietestCut(samples, 1800, kSpan), 1800u);  // 1600 + 320 passes the target
  // The search starts at 1600: frames 1600 … 3680, all equally loud.
  EXPECT_EQ(ImportPipeline::quietestCut(samples, 4000, kSpan), 1760u);
}

TEST(QuietestCutTest, AWindowOfExactlyTheTargetLengthIsSearchedToo) {
  std::vector<float> window = loud(kWindow);
  silence(window, kWindow - 3200, 320);
  EXPECT_EQ(ImportPipeline::quietestCut(window, kWindow, kSpan), kWindow - 3200 + 160);
}

TEST(ImportedTranscriptMarkdownTest, MatchesTheGoldenBody) {
  const DocumentID doc("doc_1");
  const std::vector<Segment> segments{
      Segment{.id = SegmentID("s1"),
              .documentID = doc,
              .speaker = "Dr Lee",
              .tsStart = 62 * 60 + 5.4,
              .text = " Hello there \n"},
      Segment{.id = SegmentID("s2"), .documentID = doc, .text = "  "},
      Segment{.id = SegmentID("s3"), .documentID = doc, .text = "Untimed"},
      Segment{.id = SegmentID("s4"), .documentID = doc, .tsStart = 5.99, .text = "Five"},
  };
  EXPECT_EQ(ImportPipeline::importedTranscriptMarkdown("Talk", segments),
            pipelines::testing::readGolden(kGolden, "imported-transcript.md") + "\n");
  EXPECT_EQ(ImportPipeline::importedTranscriptMarkdown("Empty", {}), "# Empty\n\n\n");
  const Segment odd{.id = SegmentID("s5"), .documentID = doc, .tsStart = std::nan(""), .text = "odd"};
  EXPECT_EQ(ImportPipeline::importedTranscriptMarkdown("T", {odd}), "# T\n\n\n\nodd\n");
}

TEST(ImportPipelineTest, AFiveMinuteFileIsTranscribedInThreePiecesCutAtQuietFrames) {
  std::vector<float> samples = loud(5 * 60 * 16000);
  silence(samples, 1'900'000, 640);  // near 2:00; the frame 1,900,160 … 1,900,480 is silent
  silence(samples, 3'800'000, 640);  // near 4:00 of the file
  auto decoder = std::make_shared<FakeBlockDecoder>(samples);
  Harness h(decoder);

  const auto id = h.pipeline().run(kFile, VocabularySnapshot::none(), Language("en"),
                                   std::filesystem::path("/replay/a.wav"), h.progressRecorder());

  // The second window starts at 1,900,320 and is cut 1,899,840 + 160 samples in.
  EXPECT_EQ(h.transcriber->pieceLengths, (std::vector<std::size_t>{1'900'320, 1'900'000, 999'680}));
  EXPECT_EQ(h.transcriber->languages.front(), Language("en"));
  EXPECT_EQ(decoder->log->secondsPerBlock, 1.0);
  EXPECT_EQ(decoder->log->replayTo, std::filesystem::path("/replay/a.wav"));
  EXPECT_EQ(decoder->log->finished, 1);
  EXPECT_EQ(decoder->log->aborted, 0);

  ASSERT_EQ(h.store->documents.size(), 1u);
  const Document& document = h.store->documents[0];
  EXPECT_EQ(document.id, id);
  EXPECT_TRUE(id.rawValue().starts_with("doc_"));
  EXPECT_EQ(id.rawValue().size(), 40u);
  EXPECT_EQ(document.kind, DocumentKind::importedFile);
  EXPECT_EQ(document.source, CaptureSource::importFile);
  EXPECT_EQ(document.title, "Team sync");
  EXPECT_EQ(document.origFilename, "Team sync.m4a");
  EXPECT_EQ(document.lang, std::vector<Language>{Language("en")});
  EXPECT_EQ(document.duration, 300.0);
  EXPECT_EQ(document.createdAt, Date::fromReferenceSeconds(500));
  EXPECT_EQ(document.updatedAt, document.createdAt);
  EXPECT_EQ(document.contentHash, "");

  // Blank turns are dropped; the rest are numbered across pieces and moved by their piece's start.
  const auto& segments = h.store->appended;
  ASSERT_EQ(segments.size(), 6u);
  const double starts[] = {0.0, 1'900'320 / 16000.0, 3'800'320 / 16000.0};
  for (int piece = 0; piece < 3; ++piece) {
    const Segment& timed = segments[static_cast<std::size_t>(piece * 2)];
    const Segment& untimed = segments[static_cast<std::size_t>(piece * 2 + 1)];
    EXPECT_EQ(timed.idx, piece * 2);
    EXPECT_EQ(untimed.idx, piece * 2 + 1);
    EXPECT_EQ(timed.text, "turn " + std::to_string(piece));
    EXPECT_EQ(timed.speaker, "S" + std::to_string(piece));
    EXPECT_DOUBLE_EQ(*timed.tsStart, starts[piece] + 1.0);
    EXPECT_DOUBLE_EQ(*timed.tsEnd, starts[piece] + 2.0);
    EXPECT_DOUBLE_EQ((*timed.words)[0].start, starts[piece] + 1.0);
    EXPECT_DOUBLE_EQ((*timed.words)[0].end, starts[piece] + 1.5);
    EXPECT_DOUBLE_EQ(*untimed.tsStart, starts[piece]);
    EXPECT_FALSE(untimed.tsEnd.has_value());
    EXPECT_EQ(timed.documentID, id);
  }
  EXPECT_EQ(h.store->bodies[0], ImportPipeline::importedTranscriptMarkdown("Team sync", segments));

  // 0, one figure per block rising to at most 0.88, then 0.9 and 1.
  ASSERT_EQ(h.progress.size(), 303u);
  EXPECT_EQ(h.progress.front(), 0.0);
  EXPECT_DOUBLE_EQ(h.progress[1], 0.02 + 0.86 / 300);
  for (std::size_t i = 1; i < 301; ++i) {
    EXPECT_LE(h.progress[i], 0.88);
    EXPECT_GE(h.progress[i], h.progress[i - 1]);
  }
  EXPECT_DOUBLE_EQ(h.progress[300], 0.88);
  EXPECT_EQ(h.progress[301], 0.9);
  EXPECT_EQ(h.progress[302], 1.0);
}

TEST(ImportPipelineTest, AWholeFileDecoderIsTranscribedInOneCallAndKeepsSegmentsAsTheyCome) {
  Harness h(std::make_shared<FakeWholeDecoder>(loud(32000)), [](int, const PCMBuffer&, const DocumentID& id) {
    return std::vector<Segment>{
        Segment{.id = SegmentID("s1"), .documentID = id, .tsStart = 0.5, .text = " teh plan "},
        Segment{.id = SegmentID("s2"), .documentID = id, .text = "  "}};
  });
  const VocabularySnapshot vocab({VocabularyRule("teh", "the")});
  h.pipeline().run(kFile, vocab, std::nullopt, std::filesystem::path("/replay/unused.wav"),
                   h.progressRecorder());

  EXPECT_EQ(h.progress, (std::vector<double>{0, 0.3, 0.9, 1}));
  EXPECT_EQ(h.transcriber->pieceLengths, std::vector<std::size_t>{32000});
  ASSERT_EQ(h.store->appended.size(), 2u);
  EXPECT_EQ(h.store->appended[0].text, " the plan ");
  EXPECT_EQ(h.store->appended[1].text, "  ");
  EXPECT_EQ(h.store->documents[0].duration, 2.0);
  EXPECT_TRUE(h.store->documents[0].lang.empty());
  EXPECT_EQ(h.store->bodies[0], "# Team sync\n\n\n\n[00:00] the plan\n");
}

TEST(ImportPipelineTest, TheVocabularyIsAppliedToBlockWiseSegmentsBeforeStoring) {
  Harness h(std::make_shared<FakeBlockDecoder>(loud(48000)), [](int, const PCMBuffer&, const DocumentID& id) {
    return std::vector<Segment>{
        Segment{.id = SegmentID("s1"), .documentID = id, .text = "call acme corp today"}};
  });
  h.pipeline().run(kFile, VocabularySnapshot({VocabularyRule("acme corp", "ACME Corp.")}), std::nullopt,
                   std::nullopt, h.progressRecorder());
  ASSERT_EQ(h.store->appended.size(), 1u);
  EXPECT_EQ(h.store->appended[0].text, "call ACME Corp. today");
}

TEST(ImportPipelineTest, VeryShortAndEmptyFiles) {
  {
    Harness h(std::make_shared<FakeBlockDecoder>(loud(800)));
    h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, h.progressRecorder());
    EXPECT_TRUE(h.transcriber->pieceLengths.empty());  // under 0.1 s is never transcribed
    EXPECT_EQ(h.store->documents[0].duration, 0.05);
    EXPECT_TRUE(h.store->appended.empty());
    EXPECT_TRUE(h.pipeline()
                    .transcribeExisting(kFile, DocumentID("doc_old"), VocabularySnapshot::none(),
                                        std::nullopt, h.progressRecorder())
                    .empty());
  }
  {
    Harness h(std::make_shared<FakeBlockDecoder>(std::vector<float>{}, 0.0));
    h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, h.progressRecorder());
    EXPECT_EQ(h.store->documents[0].duration, std::nullopt);
    EXPECT_THROW(h.pipeline().transcribeExisting(kFile, DocumentID("doc_old"), VocabularySnapshot::none(),
                                                 std::nullopt, h.progressRecorder()),
                 ImportPipeline::BoundedError);
  }
  {
    Harness h(std::make_shared<FakeWholeDecoder>(std::vector<float>{}));
    try {
      h.pipeline().transcribeExisting(kFile, DocumentID("doc_old"), VocabularySnapshot::none(), std::nullopt,
                                      h.progressRecorder());
      FAIL();
    } catch (const ImportPipeline::BoundedError& error) {
      EXPECT_EQ(error, ImportPipeline::BoundedError::noAudio());
    }
  }
}

TEST(ImportPipelineTest, TranscribeExistingStoresNothingAndUsesTheExistingDocument) {
  auto decoder = std::make_shared<FakeBlockDecoder>(loud(64000));
  Harness h(decoder);
  const DocumentID existing("doc_existing");
  const auto segments = h.pipeline().transcribeExisting(kFile, existing, VocabularySnapshot::none(),
                                                        Language("hi"), h.progressRecorder());
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].documentID, existing);
  EXPECT_EQ(h.transcriber->languages, std::vector<std::optional<Language>>{Language("hi")});
  EXPECT_TRUE(h.store->calls().empty());
  EXPECT_EQ(decoder->log->replayTo, std::nullopt);
  EXPECT_EQ(decoder->log->finished + decoder->log->aborted, 0);
  EXPECT_EQ(h.progress.front(), 0.0);
  EXPECT_EQ(h.progress.back(), 1.0);
  EXPECT_EQ(h.progress.size(), 6u);  // 0, four blocks, 1: no 0.9
}

TEST(ImportPipelineTest, CancellingWhileReadingDiscardsTheReplayCopyAndStoresNothing) {
  auto decoder = std::make_shared<FakeBlockDecoder>(loud(10 * 16000));
  std::stop_source stop;
  decoder->beforeBlock = [&](int block) {
    if (block == 3) stop.request_stop();
  };
  Harness h(decoder);
  ContextScope scope(TaskContext::current().withStopToken(stop.get_token()));
  try {
    h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt, std::filesystem::path("/replay/a.wav"),
                     h.progressRecorder());
    FAIL() << "expected cancellation";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_EQ(decoder->log->blocksRead, 3);
  EXPECT_EQ(decoder->log->aborted, 1);
  EXPECT_EQ(decoder->log->finished, 0);
  EXPECT_TRUE(h.store->calls().empty());
}

TEST(ImportPipelineTest, AFailedStoreDiscardsTheReplayCopyAndAFailedReplayKeepsTheImport) {
  {
    auto decoder = std::make_shared<FakeBlockDecoder>(loud(32000));
    Harness h(decoder);
    h.store->failing = {"writeTranscript"};
    EXPECT_THROW(
        h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, h.progressRecorder()),
        StoreFailure);
    EXPECT_EQ(decoder->log->aborted, 1);
    EXPECT_EQ(decoder->log->finished, 0);
  }
  {
    auto decoder = std::make_shared<FakeBlockDecoder>(loud(32000));
    decoder->finishFails = true;
    Harness h(decoder);
    const auto id = h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt,
                                     std::filesystem::path("/replay/a.wav"), h.progressRecorder());
    EXPECT_EQ(h.store->documents.at(0).id, id);
    EXPECT_EQ(decoder->log->finished, 1);
    EXPECT_EQ(decoder->log->aborted, 1);
    EXPECT_EQ(h.progress.back(), 1.0);
  }
  {
    Harness h(std::make_shared<FakeBlockDecoder>(loud(32000)),
              [](int, const PCMBuffer&, const DocumentID&) -> std::vector<Segment> {
                throw pipelines::testing::AudioFailure("recogniser crashed");
              });
    auto* decoder = static_cast<FakeBlockDecoder*>(h.decoder.get());
    EXPECT_THROW(
        h.pipeline().run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, h.progressRecorder()),
        pipelines::testing::AudioFailure);
    EXPECT_EQ(decoder->log->aborted, 1);
    EXPECT_TRUE(h.store->calls().empty());
  }
}

TEST(ImportPipelineTest, OnStubsTheFirstOperationWithoutANeutralResultFails) {
  const auto expectMessage = [](ImportPipeline pipeline, const std::string& message) {
    try {
      pipeline.run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, [](double) {});
      ADD_FAILURE() << message;
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.message(), message);
    }
  };
  const auto clock = [] { return Date::fromReferenceSeconds(0); };
  expectMessage(
      ImportPipeline(std::make_shared<StubAudioDecoding>(), std::make_shared<StubSpeechTranscribing>(),
                     std::make_shared<StubDocumentStore>(), clock),
      "AudioDecoding.decodeFile \u2014 bind to Capture (eng spec \u00a75.1)");
  expectMessage(ImportPipeline(std::make_shared<FakeWholeDecoder>(loud(3200)),
                               std::make_shared<StubSpeechTranscribing>(),
                               std::make_shared<StubDocumentStore>(), clock),
                "SpeechTranscribing.transcribeBatch \u2014 bind to Transcription (eng spec \u00a75.2)");
  // The stub store's writes succeed doing nothing.
  Harness h(std::make_shared<FakeWholeDecoder>(loud(3200)));
  EXPECT_NO_THROW(ImportPipeline(h.decoder, h.transcriber, std::make_shared<StubDocumentStore>(), clock)
                      .run(kFile, VocabularySnapshot::none(), std::nullopt, std::nullopt, [](double) {}));
}

}  // namespace
}  // namespace tessary
