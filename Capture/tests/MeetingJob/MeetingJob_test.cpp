#include "Capture/MeetingJob/MeetingJob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "Core/Json/Coding.h"
#include "Core/Runtime/Clock.h"

namespace tessary::capture {
namespace {

using Stage = MeetingJob::Stage;
using FailedStage = MeetingJob::FailedStage;
using Recovery = MeetingJob::Recovery;
using std::chrono::seconds;

TEST(MeetingJobStatusLine, EveryStage) {
  const struct {
    Stage stage;
    const char* line;
  } cases[] = {
      {Stage::starting(), "Starting\u2026"},
      {Stage::recording(), "Recording"},
      {Stage::finalizingAudio(), "Saving the recording\u2026"},
      {Stage::transcribing(0, 0), "Transcribing on-device\u2026"},
      {Stage::transcribing(3, -2), "Transcribing on-device\u2026"},
      {Stage::transcribing(1, 3), "Transcribing on-device\u2026 33%"},
      {Stage::transcribing(2, 3), "Transcribing on-device\u2026 66%"},
      {Stage::transcribing(5, 4), "Transcribing on-device\u2026 125%"},
      {Stage::transcribing(0, 7), "Transcribing on-device\u2026 0%"},
      // Counts from a damaged file: the percentage is held at the 64-bit ends.
      {Stage::transcribing(INT64_MAX, 1), "Transcribing on-device\u2026 9223372036854775807%"},
      {Stage::transcribing(INT64_MIN, 1), "Transcribing on-device\u2026 -9223372036854775808%"},
      {Stage::transcribing(-5, 4), "Transcribing on-device\u2026 -125%"},
      {Stage::diarizing(), "Identifying speakers\u2026"},
      {Stage::summarizing(), "Summarizing on-device\u2026"},
      {Stage::extractingMemory(), "Adding to memory\u2026"},
      {Stage::indexing(), "Indexing\u2026"},
      {Stage::cancelling(), "Stopping\u2026"},
      {Stage::cancelled(false, false), "Stopped"},
      {Stage::cancelled(false, true), "Stopped"},
      {Stage::cancelled(true, false), "Stopped \u2014 recording kept"},
      {Stage::cancelled(true, true), "Stopped \u2014 recording and transcript kept"},
      {Stage::completed(), "Done"},
      {Stage::failed(FailedStage::starting, "no microphone", Recovery::none),
       "Couldn\u2019t start \u2014 no microphone"},
      {Stage::failed(FailedStage::capture, "r", Recovery::none), "Recording problem \u2014 r"},
      {Stage::failed(FailedStage::finalizingAudio, "r", Recovery::none),
       "Couldn\u2019t save the recording \u2014 r"},
      {Stage::failed(FailedStage::transcribing, "a \u2014 b", Recovery::retryTranscription),
       "Transcript incomplete \u2014 a \u2014 b"},
      {Stage::failed(FailedStage::diarizing, "r", Recovery::none), "Speaker analysis failed \u2014 r"},
      {Stage::failed(FailedStage::summarizing, "r", Recovery::none), "Summary failed \u2014 r"},
      {Stage::failed(FailedStage::extractingMemory, "r", Recovery::none),
       "Memory extraction failed \u2014 r"},
      {Stage::failed(FailedStage::indexing, "r", Recovery::none), "Search index incomplete \u2014 r"},
  };
  for (const auto& c : cases) {
    const MeetingJob job("doc_1", "Standup", c.stage, Date{});
    EXPECT_EQ(job.statusLine(), c.line) << c.stage.caseName();
  }
}

TEST(MeetingJobState, DerivedFlagsPerStage) {
  const struct {
    Stage stage;
    bool terminal, recording, canCancel;
  } cases[] = {
      {Stage::starting(), false, false, true},
      {Stage::recording(), false, true, true},
      {Stage::transcribing(1, 2), false, false, true},
      {Stage::cancelling(), false, false, false},
      {Stage::cancelled(true, true), true, false, false},
      {Stage::completed(), true, false, false},
      {Stage::failed(FailedStage::indexing, "r", Recovery::retryIndexing), true, false, false},
  };
  for (const auto& c : cases) {
    const MeetingJob job("doc_1", "t", c.stage, Date{});
    EXPECT_EQ(job.isTerminal(), c.terminal) << c.stage.caseName();
    EXPECT_EQ(job.isWorking(), !c.terminal) << c.stage.caseName();
    EXPECT_EQ(job.isRecording(), c.recording) << c.stage.caseName();
    EXPECT_EQ(job.canCancel(), c.canCancel) << c.stage.caseName();
  }
}

class MeetingJobTest : public ::testing::Test {
 protected:
  // Runs `change` one minute after the job's start, on the test clock.
  template <class F>
  void later(F change) {
    clock_->advance(seconds(60));
    Clock::withClock(clock_, change);
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
  MeetingJob job_{"doc_1", "Standup", Stage::starting(), Date::fromReferenceSeconds(1000)};
};

TEST_F(MeetingJobTest, ANewJob) {
  EXPECT_EQ(job_.updatedAt, job_.startedAt);
  EXPECT_TRUE(job_.succeeded.empty());
  EXPECT_EQ(job_.stageFailures, std::nullopt);
  EXPECT_EQ(job_.droppedAudioWrites, 0);
  EXPECT_EQ(job_.droppedSegmentWrites, 0);
  EXPECT_EQ(job_.recovery(), std::nullopt);
  EXPECT_EQ(job_.progress(), std::nullopt);
  EXPECT_FALSE(job_.transcriptUsable());
  const json::Json stored = job_.toJson();
  EXPECT_FALSE(stored.contains("audioSessionID"));
  EXPECT_FALSE(stored.contains("stageFailures"));
}

TEST_F(MeetingJobTest, TransitionsOfAWorkingJob) {
  later([&] { job_.enter(Stage::recording()); });
  EXPECT_EQ(job_.stage, Stage::recording());
  EXPECT_EQ(job_.updatedAt, Date::fromReferenceSeconds(1060));

  later([&] { job_.recordFailure(FailedStage::diarizing, "first"); });
  later([&] { job_.recordFailure(FailedStage::diarizing, "second"); });
  EXPECT_EQ(job_.failureReason(FailedStage::diarizing), "second");
  EXPECT_EQ(job_.stage, Stage::recording()) << "a recorded failure does not end the job";
  EXPECT_EQ(job_.updatedAt, Date::fromReferenceSeconds(1180));

  later([&] { job_.markSucceeded(FailedStage::diarizing); });
  EXPECT_EQ(job_.succeeded, std::set{FailedStage::diarizing});
  EXPECT_EQ(job_.stageFailures, (std::map<std::string, std::string>{})) << "present and empty";

  later([&] { job_.recordFailure(FailedStage::diarizing, "again"); });
  EXPECT_TRUE(job_.succeeded.empty()) << "the later outcome decides";

  later([&] { job_.enter(Stage::cancelling()); });
  later([&] { job_.enter(Stage::transcribing(0, 0)); });
  EXPECT_EQ(job_.stage, Stage::transcribing(0, 0)) << "cancelling still accepts enter";
}

TEST_F(MeetingJobTest, TerminalStagesIgnoreAllButMarkSucceededAndRestart) {
  for (const Stage& terminal :
       {Stage::completed(), Stage::cancelled(true, false),
        Stage::failed(FailedStage::summarizing, "model missing", Recovery::retrySummary)}) {
    MeetingJob job = job_;
    job.restart(terminal);
    const MeetingJob before = job;
    later([&] {
      job.enter(Stage::recording());
      job.fail(FailedStage::indexing, "other", Recovery::none);
      job.recordFailure(FailedStage::indexing, "other");
      job.recordAudioLoss(4);
    });
    EXPECT_EQ(job, before) << terminal.caseName();

    later([&] { job.markSucceeded(FailedStage::indexing); });
    EXPECT_TRUE(job.succeeded.contains(FailedStage::indexing));
    EXPECT_EQ(job.updatedAt, clock_->wallNow());

    later([&] { job.restart(Stage::transcribing(0, 0)); });
    EXPECT_EQ(job.stage, Stage::transcribing(0, 0));
    EXPECT_EQ(job.updatedAt, clock_->wallNow());
  }
}

TEST_F(MeetingJobTest, LostAudioIsCountedAndShownAsARecordingProblem) {
  const struct {
    std::int64_t writes;
    std::optional<std::string> reason;
  } cases[] = {{0, std::nullopt},
               {1, "1 chunk of audio could not be written."},
               {13, "13 chunks of audio could not be written."}};
  for (const auto& c : cases) {
    MeetingJob job = job_;
    job.enter(Stage::finalizingAudio());
    later([&] { job.recordAudioLoss(c.writes); });
    EXPECT_EQ(job.droppedAudioWrites, c.writes);
    EXPECT_EQ(job.failureReason(FailedStage::capture), c.reason) << c.writes;
    EXPECT_EQ(job.failedStageSet().contains(FailedStage::capture), c.reason.has_value()) << c.writes;
    EXPECT_EQ(job.stage, Stage::finalizingAudio()) << "processing goes on";
    EXPECT_EQ(job.updatedAt, clock_->wallNow());
  }
}

TEST_F(MeetingJobTest, FailureReasonsAndTheFailedStageSet) {
  job_.recordFailure(FailedStage::summarizing, "recorded");
  job_.recordFailure(FailedStage::diarizing, "no speakers");
  job_.stageFailures->emplace("notAStage", "kept as is");
  job_.fail(FailedStage::summarizing, "from fail", Recovery::retrySummary);

  EXPECT_EQ(job_.failureReason(FailedStage::summarizing), "from fail");
  EXPECT_EQ(job_.failureReason(FailedStage::diarizing), "no speakers");
  EXPECT_EQ(job_.failureReason(FailedStage::indexing), std::nullopt);
  EXPECT_EQ(job_.failedStageSet(), (std::set{FailedStage::diarizing, FailedStage::summarizing}));
  EXPECT_EQ(job_.recovery(), Recovery::retrySummary);

  job_.fail(FailedStage::indexing, "second", Recovery::none);
  EXPECT_EQ(job_.stage, Stage::failed(FailedStage::summarizing, "from fail", Recovery::retrySummary));
}

TEST_F(MeetingJobTest, ProgressAndUsableTranscript) {
  const struct {
    std::int64_t completed, total;
    std::optional<double> progress;
  } cases[] = {{0, 0, std::nullopt}, {1, 4, 0.25}, {5, 4, 1.0}, {-1, 4, -0.25}};
  for (const auto& c : cases) {
    job_.enter(Stage::transcribing(c.completed, c.total));
    EXPECT_EQ(job_.progress(), c.progress) << c.completed << " of " << c.total;
  }
  job_.markSucceeded(FailedStage::transcribing);
  EXPECT_TRUE(job_.transcriptUsable());
  EXPECT_TRUE(MeetingJob("d", "t", Stage::completed(), Date{}).transcriptUsable());
}

TEST_F(MeetingJobTest, RoundTripsThroughJson) {
  MeetingJob job("doc_9", "Planning \u00e9t\u00e9", Stage::cancelled(true, false),
                 Date::fromReferenceSeconds(12.5), "0A1B-session");
  job.updatedAt = Date::fromReferenceSeconds(99.125);
  job.succeeded = {FailedStage::transcribing, FailedStage::indexing};
  job.stageFailures = std::map<std::string, std::string>{{"diarizing", "x"}, {"custom", "y"}};
  job.droppedAudioWrites = 3;
  job.droppedSegmentWrites = 4;
  EXPECT_EQ(json::decodeText<MeetingJob>(json::encodeText(job)), job);

  for (const Stage& stage :
       {Stage::transcribing(2, 9), Stage::failed(FailedStage::capture, "r", Recovery::none),
        Stage::extractingMemory()}) {
    MeetingJob other("d", "t", stage, Date{});
    EXPECT_EQ(json::decodeText<MeetingJob>(json::encodeText(other)), other);
  }
  EXPECT_EQ(json::serialize(Stage::transcribing(2, 9).toJson()), R"({"transcribing":{"completed":2,"total":9}})");
  EXPECT_EQ(json::serialize(Stage::failed(FailedStage::capture, "r", Recovery::reprocessRecording).toJson()),
            R"({"failed":{"stage":"capture","reason":"r","recovery":"reprocessRecording"}})");
  EXPECT_EQ(json::serialize(Stage::indexing().toJson()), R"({"indexing":{}})");
}

TEST(MeetingJobDecoding, StrictAboutTheVocabulary) {
  const std::string base =
      R"("documentID":"d","title":"t","startedAt":1,"updatedAt":2,"succeeded":[],"droppedAudioWrites":0,)"
      R"("droppedSegmentWrites":0)";
  const auto withStage = [&](const std::string& stage, const std::string& extra = "") {
    return "{" + base + ",\"stage\":" + stage + extra + "}";
  };
  const struct {
    std::string text;
    bool reads;
  } cases[] = {
      {withStage(R"({"recording":{}})"), true},
      {withStage(R"({"recording":{},"unknownCase":{}})"), true},
      {withStage(R"({"recording":{}})", R"(,"extraKey":true)"), true},
      {withStage(R"({"completed":{"extra":1}})"), true},
      {withStage(R"({})"), false},
      {withStage(R"({"unknownCase":{}})"), false},
      {withStage(R"({"recording":{},"completed":{}})"), false},
      {withStage(R"({"transcribing":{"completed":1}})"), false},
      {withStage(R"({"cancelled":{"retainedAudio":true}})"), false},
      {withStage(R"({"failed":{"stage":"capture","reason":"r"}})"), false},
      {withStage(R"({"failed":{"stage":"elsewhere","reason":"r","recovery":"none"}})"), false},
      {withStage(R"({"failed":{"stage":"capture","reason":"r","recovery":"retryEverything"}})"), false},
      {"{" + base.substr(0, base.find("\"succeeded\"")) +
           R"("succeeded":["dreaming"],"droppedAudioWrites":0,)" +
           R"("droppedSegmentWrites":0,"stage":{"recording":{}}})",
       false},
      {withStage(R"({"recording":{}})", R"(,"stageFailures":null,"audioSessionID":null)"), true},
  };
  for (const auto& c : cases) {
    if (c.reads) {
      EXPECT_NO_THROW(json::decodeText<MeetingJob>(c.text)) << c.text;
    } else {
      EXPECT_THROW(json::decodeText<MeetingJob>(c.text), json::DecodingError) << c.text;
    }
  }
  try {
    json::decodeText<MeetingJob>(withStage("{}"));
  } catch (const json::DecodingError& error) {
    EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
  }
}

}  // namespace
}  // namespace tessary::capture
