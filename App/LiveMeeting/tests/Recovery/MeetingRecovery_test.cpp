// Rebuild and stage retry over a real index database and a real recording;
// the engine and the processing stages are stand-ins that record their calls.
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "App/LiveMeeting/Stores/MeetingContext.h"
#include "App/LiveMeeting/tests/Support/SupportFolder.h"
#include "Capture/Wav/WavFile.h"

namespace tessary::live {
namespace {

using namespace MeetingRecovery;

// One line per window, one second in; optionally changes the stored
// transcript while it works, as an edit by the user would.
class WindowEngine final : public Transcriber {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& id,
                                       const std::optional<LanguageHint>& lang) override {
    sizes.push_back(buffer.samples.size());
    hint = lang;
    if (duringTranscription) duringTranscription();
    if (fails) throw std::runtime_error("engine failed");
    if (silent) return {};
    return {Segment{.id = SegmentID::make(), .documentID = id, .tsStart = 1.0, .tsEnd = 2.0,
                    .text = "window " + std::to_string(sizes.size())}};
  }
  PartialSegmentStream transcribeStream(ChunkStream) override { return nullptr; }

  std::vector<std::size_t> sizes;
  std::optional<LanguageHint> hint;
  std::function<void()> duringTranscription;
  bool fails = false;
  bool silent = false;
};

class MeetingRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index = std::make_unique<IndexDatabase>(support.path().parent_path() / "index.sqlite");
    index->upsert(Document{.id = DocumentID(kDoc), .kind = DocumentKind::meeting, .source = CaptureSource::live,
                           .title = "Weekly", .createdAt = Date{}, .updatedAt = Date{}, .contentHash = "h"});
    std::filesystem::create_directories(recording().parent_path());
    capture::WavWriter writer(recording(), 16000);
    writer.write(std::vector<float>(70 * 16000, 0.01f));
    writer.finish();
    services.index = index.get();
    services.transcriber = engine;
    services.vocabulary = [this] { return vocabulary; };
    services.dictationLanguage = [] { return std::string("en-US"); };
    services.recordingURL = [this](const std::string&) { return recording(); };
    services.pinnedSpeakerCount = [](const std::string&) { return std::optional<int>(2); };
    services.identifySpeakers = [this](const std::string&, std::optional<int> pinned) {
      calls.push_back("speakers " + std::to_string(pinned.value_or(0)));
    };
    services.splitMeetingSpeakers = [this](const std::string&, std::optional<int>) { return split; };
    services.matchKnownVoices = [this](const std::string&) { calls.emplace_back("voices"); };
    services.summarize = [this](const std::string&, const std::optional<std::string>& preparation) {
      calls.push_back("summary " + preparation.value_or("<none>"));
      if (summaryFails) throw std::runtime_error("model missing");
    };
    services.extractMemory = [this](const std::string&, const std::vector<std::string>& attendees) {
      calls.push_back("extract " + std::to_string(attendees.size()));
    };
    services.autoTitle = [this](const std::string&) { calls.emplace_back("title"); };
    services.indexDocument = [this](const std::string&) {
      calls.emplace_back("index");
      return indexOutcome;
    };
  }
  std::filesystem::path recording() const { return support.path() / "audio" / (std::string(kDoc) + ".wav"); }
  void storeLines(int count) {
    std::vector<Segment> lines;
    for (int i = 0; i < count; ++i) {
      lines.push_back(Segment{.id = SegmentID::make(), .documentID = DocumentID(kDoc), .idx = i, .text = "old"});
    }
    index->insert(lines);
  }

  static constexpr const char* kDoc = "doc_rebuild";
  testing::SupportFolder support;
  std::unique_ptr<IndexDatabase> index;
  std::shared_ptr<WindowEngine> engine = std::make_shared<WindowEngine>();
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  Services services;
  std::vector<std::string> calls;
  SpeakerSplit split;
  bool summaryFails = false;
  memory::IndexOutcome indexOutcome = memory::IndexOutcome::upToDate();
};

TEST_F(MeetingRecoveryTest, RebuildsInThirtySecondWindowsThenProcessesTheMeeting) {
  MeetingContextStore::save(MeetingContext{.title = "Weekly", .attendees = {"Ann", "Bob"}}, kDoc);
  std::vector<std::string> progress;
  const Result result = rebuild(services, kDoc, false, [&](const std::string& line) { progress.push_back(line); });
  EXPECT_EQ(result, (Result{3, true, true, std::nullopt, std::nullopt}));
  EXPECT_EQ(engine->sizes, (std::vector<std::size_t>{480000, 480000, 160000}));
  EXPECT_EQ(engine->hint, LanguageHint{Language("en-US")});
  const auto lines = index->segments(DocumentID(kDoc));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].tsStart, 31.0);
  EXPECT_EQ(lines[2].tsEnd, 62.0);
  EXPECT_EQ(lines[2].idx, 2);
  EXPECT_EQ(progress, (std::vector<std::string>{"Transcribing on-device\u2026", "Summarizing on-device\u2026"}));
  const std::string preparation = MeetingContext{.title = "Weekly", .attendees = {"Ann", "Bob"}}.preparationText();
  EXPECT_EQ(calls, (std::vector<std::string>{"speakers 2", "voices", "summary " + preparation, "extract 2", "title",
                                             "index"}));
}

TEST_F(MeetingRecoveryTest, StopsEarlyWithoutWritingAndSaysWhy) {
  storeLines(2);
  Result result = rebuild(services, kDoc, false);
  EXPECT_EQ(result.blocked,
            "This meeting already has a transcript, and rebuilding replaces it \u2014 so nothing was changed. Confirm "
            "the rebuild to go ahead.");
  EXPECT_TRUE(engine->sizes.empty());

  engine->silent = true;
  result = rebuild(services, kDoc, true);
  EXPECT_EQ(result.nothingToDo,
            "The recording was transcribed, but there is no speech in it. The existing transcript is unchanged.");
  engine->silent = false;

  engine->fails = true;
  EXPECT_EQ(rebuild(services, kDoc, true).blocked,
            "Transcription failed \u2014 the recording and the existing transcript are unchanged, so this can be "
            "retried.");
  engine->fails = false;

  // An edit while the rebuild runs makes the guarded write refuse.
  engine->duringTranscription = [this] { storeLines(1); };
  EXPECT_EQ(rebuild(services, kDoc, true).blocked, IndexDatabase::StaleWrite::kTranscriptChanged);
  engine->duringTranscription = nullptr;
  EXPECT_EQ(index->segments(DocumentID(kDoc)).front().text, "old");

  vocabulary = VocabularySnapshot::unavailable();
  EXPECT_EQ(rebuild(services, kDoc, true).blocked,
            "Your vocabulary file couldn\u2019t be read, so this meeting was not rebuilt \u2014 doing so would have "
            "dropped your custom terms from it. The existing transcript is unchanged.");
  vocabulary = VocabularySnapshot::none();

  std::filesystem::remove(recording());
  EXPECT_EQ(rebuild(services, kDoc, true).blocked, "There is no saved recording for this meeting.");
  EXPECT_TRUE(calls.empty());
}

TEST_F(MeetingRecoveryTest, AFailedSummaryStillExtractsTitlesAndIndexes) {
  summaryFails = true;
  const Result result = rebuild(services, kDoc, true);
  EXPECT_EQ(result, (Result{3, false, true, std::nullopt, std::nullopt}));
  EXPECT_EQ(calls.back(), "index");
}

TEST_F(MeetingRecoveryTest, RetryRedoesOneStageOnTheStoredTranscript) {
  EXPECT_EQ(retry(services, Stage::summary, kDoc).blocked,
            "There is no transcript to work from \u2014 rebuild from the recording instead.");
  storeLines(4);
  EXPECT_EQ(retry(services, Stage::summary, kDoc), (Result{4, true, false, std::nullopt, std::nullopt}));
  EXPECT_EQ(calls, (std::vector<std::string>{"summary <none>", "index"}));

  summaryFails = true;
  EXPECT_EQ(retry(services, Stage::summary, kDoc).blocked, "The summary could not be generated \u2014 model missing");
  EXPECT_EQ(retry(services, Stage::memory, kDoc), (Result{4, false, true, std::nullopt, std::nullopt}));

  calls.clear();
  split = {SpeakerSplit::Kind::failed, "The others recording is missing."};
  EXPECT_EQ(retry(services, Stage::speakers, kDoc).blocked, "The others recording is missing.");
  EXPECT_TRUE(calls.empty());
  split = {SpeakerSplit::Kind::noChange, "Nothing to change."};
  EXPECT_EQ(retry(services, Stage::speakers, kDoc).nothingToDo, "Nothing to change.");
  EXPECT_EQ(calls, std::vector<std::string>{"index"});

  indexOutcome = memory::IndexOutcome::superseded();
  EXPECT_EQ(retry(services, Stage::indexing, kDoc).blocked, "The meeting could not be fully indexed.");
  indexOutcome = memory::IndexOutcome::upToDate();
  EXPECT_EQ(retry(services, Stage::indexing, kDoc), (Result{4, false, false, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tessary::live
