#include "Pipelines/Recording/MeetingPipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"
#include "Pipelines/Ports/Stubs.h"
#include "Pipelines/tests/Recording/FakeAudio.h"
#include "Pipelines/tests/Support/FakeDocumentStore.h"

namespace tessary {
namespace {

using pipelines::testing::AudioFailure;
using pipelines::testing::FakeDocumentStore;
using pipelines::testing::FakeLiveCapture;
using pipelines::testing::FakeStreamTranscriber;

// Keeps the "[meeting]" lines written while it lives.
class MeetingLog {
 public:
  MeetingLog()
      : sink_([this](std::string_view line) {
          if (!line.starts_with("[meeting] ")) return;
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        }) {}
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  log::ScopedSink sink_;
};

class MeetingPipelineTest : public ::testing::Test {
 protected:
  MeetingPipeline& pipeline() {
    if (!pipeline_) {
      pipeline_ = std::make_unique<MeetingPipeline>(capture, transcriber, store,
                                                    [] { return Date::fromReferenceSeconds(42); });
    }
    return *pipeline_;
  }

  std::shared_ptr<FakeLiveCapture> capture = std::make_shared<FakeLiveCapture>();
  std::shared_ptr<FakeStreamTranscriber> transcriber = std::make_shared<FakeStreamTranscriber>();
  std::shared_ptr<FakeDocumentStore> store = std::make_shared<FakeDocumentStore>();
  std::unique_ptr<MeetingPipeline> pipeline_;
};

TEST_F(MeetingPipelineTest, StartCreatesTheMeetingDocumentOnceWhileItRuns) {
  const DocumentID id = pipeline().start(VocabularySnapshot::none());
  EXPECT_EQ(pipeline().start(VocabularySnapshot::none()), id);
  EXPECT_EQ(capture->streams, 1);
  ASSERT_EQ(store->documents.size(), 1u);
  const Document& document = store->documents[0];
  EXPECT_EQ(document.id, id);
  EXPECT_TRUE(id.rawValue().starts_with("doc_"));
  EXPECT_EQ(id.rawValue().size(), 40u);
  EXPECT_EQ(document.kind, DocumentKind::meeting);
  EXPECT_EQ(document.source, CaptureSource::live);
  EXPECT_EQ(document.title, "Meeting");
  EXPECT_TRUE(document.lang.empty());
  EXPECT_EQ(document.duration, std::nullopt);
  EXPECT_EQ(document.createdAt, Date::fromReferenceSeconds(42));
  EXPECT_EQ(document.updatedAt, document.createdAt);
  EXPECT_EQ(document.origFilename, std::nullopt);
  EXPECT_EQ(transcriber->documentID, id);
  EXPECT_EQ(pipeline().stop(), 0);
}

TEST_F(MeetingPipelineTest, AFailedStartLeavesThePipelineIdle) {
  const struct {
    std::string name;
    bool createFails;
    bool captureFails;
    bool deleteFails;
    MeetingPipeline::StartFailure expected;
    int streams;
    int deletes;
  } cases[] = {
      {"create fails", true, false, false, MeetingPipeline::StartFailure::store("create failed"), 0, 0},
      {"capture fails", false, true, false, MeetingPipeline::StartFailure::capture("capture could not start"),
       1, 1},
      {"capture and removal fail", false, true, true,
       MeetingPipeline::StartFailure::rolledBackIncompletely("deleteDocument failed"), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture = std::make_shared<FakeLiveCapture>();
    store = std::make_shared<FakeDocumentStore>();
    pipeline_.reset();
    if (c.createFails) store->failing.insert("create");
    if (c.deleteFails) store->failing.insert("deleteDocument");
    capture->streamFails = c.captureFails;
    try {
      pipeline().start(VocabularySnapshot::none());
      ADD_FAILURE() << "start should fail";
    } catch (const MeetingPipeline::StartFailure& failure) {
      EXPECT_EQ(failure, c.expected);
    }
    EXPECT_EQ(capture->streams, c.streams);
    EXPECT_EQ(store->callCount("deleteDocument"), c.deletes);
    if (c.deletes > 0 && !c.deleteFails) {
      EXPECT_EQ(store->deleted.front(), store->documents.front().id);
    }
    EXPECT_TRUE(pipeline().isIdle());
  }
}

TEST_F(MeetingPipelineTest, AStoreThatCannotRollBackGivesRolledBackIncompletely) {
  capture->streamFails = true;
  MeetingPipeline withStub(capture, transcriber, std::make_shared<StubDocumentStore>(),
                           [] { return Date::fromReferenceSeconds(0); });
  try {
    withStub.start(VocabularySnapshot::none());
    FAIL();
  } catch (const MeetingPipeline::StartFailure& failure) {
    EXPECT_EQ(failure.kind(), MeetingPipeline::StartFailure::Case::rolledBackIncompletely);
    EXPECT_EQ(failure.text(), "Not implemented: DocumentStore.deleteDocument \u2014 rollback unavailable");
  }
  EXPECT_TRUE(withStub.isIdle());
}

TEST_F(MeetingPipelineTest, TurnsAreStoredWithTheVocabularyAndRejectedOnesCounted) {
  MeetingLog log;
  store->failWhen = [](const std::string& operation, int call) {
    return operation == "appendSegments" && call % 2 == 0;
  };
  pipeline().start(VocabularySnapshot({VocabularyRule("acme", "ACME")}));
  for (int i = 1; i <= 6; ++i) transcriber->say("acme turn " + std::to_string(i), "Ana");
  transcriber->say("");
  EXPECT_EQ(pipeline().stop(), 3);

  ASSERT_EQ(store->appended.size(), 4u);
  EXPECT_EQ(store->appended[0].text, "ACME turn 1");
  EXPECT_EQ(store->appended[1].text, "ACME turn 3");
  EXPECT_EQ(store->appended[3].text, "");
  EXPECT_EQ(store->appended[0].speaker, "Ana");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"[meeting] turn write FAILED (1 so far): appendSegments failed",
                                      "[meeting] turn write FAILED (2 so far): appendSegments failed",
                                      "[meeting] turn write FAILED (3 so far): appendSegments failed"}));
  EXPECT_FALSE(pipeline().isIdle());
  EXPECT_TRUE(pipeline().documentID().has_value());
  EXPECT_EQ(capture->stops, 1);
}

TEST_F(MeetingPipelineTest, AFailingTranscriptionKeepsItsTurnsAndReportsTheFailure) {
  MeetingLog log;
  transcriber->endsWithAudio = false;
  pipeline().start(VocabularySnapshot::none());
  for (int i = 0; i < 3; ++i) transcriber->say("turn");
  transcriber->turns->finish(std::make_exception_ptr(AudioFailure("recogniser crashed")));
  EXPECT_EQ(pipeline().stop(), 0);
  EXPECT_EQ(store->appended.size(), 3u);
  EXPECT_EQ(pipeline().transcriptionFailure(), "recogniser crashed");
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"[meeting] transcription stream FAILED: recogniser crashed"});

  // A new meeting starts its counts afresh.
  transcriber->endsWithAudio = true;
  const auto second = pipeline().start(VocabularySnapshot::none());
  EXPECT_EQ(pipeline().transcriptionFailure(), std::nullopt);
  EXPECT_EQ(pipeline().stop(), 0);
  EXPECT_EQ(pipeline().documentID(), second);
}

TEST_F(MeetingPipelineTest, CancelStopsStoringEvenWhenTheTranscriberNeverEnds) {
  transcriber->endsWithAudio = false;
  pipeline().start(VocabularySnapshot::none());
  transcriber->say("kept");
  pipeline().cancel();
  EXPECT_TRUE(pipeline().isIdle());
  EXPECT_EQ(capture->stops, 1);
  EXPECT_TRUE(transcriber->turns->isTerminated());  // the consumer gave up on the stream
  EXPECT_LE(store->appended.size(), 1u);
  EXPECT_EQ(store->callCount("deleteDocument"), 0);  // what was stored stays
}

TEST_F(MeetingPipelineTest, StopAndCancelInTheIdleStateOnlyStopCapture) {
  EXPECT_EQ(pipeline().stop(), 0);
  pipeline().cancel();
  EXPECT_EQ(capture->stops, 2);
  EXPECT_TRUE(pipeline().isIdle());
}

TEST_F(MeetingPipelineTest, AMeetingOnStubsStoresNothingAndStopsCleanly) {
  auto stubStore = std::make_shared<FakeDocumentStore>();
  MeetingPipeline onStubs(std::make_shared<StubAudioCapturing>(), std::make_shared<StubSpeechTranscribing>(),
                          stubStore, [] { return Date::fromReferenceSeconds(0); });
  onStubs.start(VocabularySnapshot::none());
  EXPECT_EQ(onStubs.stop(), 0);
  EXPECT_EQ(onStubs.transcriptionFailure(), std::nullopt);
  EXPECT_TRUE(stubStore->appended.empty());
  EXPECT_EQ(stubStore->documents.size(), 1u);
}

}  // namespace
}  // namespace tessary
