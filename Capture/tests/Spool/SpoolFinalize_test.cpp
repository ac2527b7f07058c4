#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Json/Coding.h"
#include "SpoolTestSupport.h"

namespace tessary::capture {
namespace {

using testing::asWavSamples;
using testing::concatenated;
using testing::ramp;
using testing::SpoolTest;
using testing::writeSpoolFile;
using Session = MeetingAudioRecorder::Session;
namespace fs = std::filesystem;

std::vector<float> mixOf(const std::vector<float>& you, const std::vector<float>& others) {
  std::vector<float> mixed(std::max(you.size(), others.size()), 0.0f);
  for (std::size_t i = 0; i < you.size(); ++i) mixed[i] += you[i];
  for (std::size_t i = 0; i < others.size(); ++i) mixed[i] += others[i];
  for (float& s : mixed) s = std::clamp(s, -1.0f, 1.0f);
  return mixed;
}

std::vector<float> wavSamples(const fs::path& file) {
  return readWavFile(file).samples;
}

class FinalizeTest : public SpoolTest {
 protected:
  Session storedSession(const std::string& id) const { return json::decodeText<Session>(descriptorText(id)); }
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(Date::fromReferenceSeconds(5000));
};

TEST_F(FinalizeTest, WritesEachChannelAndTheirMixThenMarksTheSessionFinalized) {
  auto recorder = makeRecorder();
  const auto you = ramp(48000, 0.6f);
  const auto others = ramp(32000, 0.5f, -1.0f / 20000);  // loud enough to clip in the mix
  recorder->append(you, ChunkSource::you);
  recorder->append(others, ChunkSource::others);

  const auto outcome =
      Clock::withClock(clock_, [&] { return recorder->finalize(wavPerChannel(), out("mix.wav")); });
  EXPECT_TRUE(outcome.isComplete());
  EXPECT_EQ(outcome.produced, (std::map<ChunkSource, fs::path>{{ChunkSource::you, out("you.wav")},
                                                               {ChunkSource::others, out("others.wav")},
                                                               {ChunkSource::mixed, out("mix.wav")}}));
  EXPECT_EQ(outcome.firstFailure, std::nullopt);
  EXPECT_EQ(wavSamples(out("you.wav")), asWavSamples(you));
  EXPECT_EQ(wavSamples(out("others.wav")), asWavSamples(others));
  // 48000 samples in three blocks, the last one "you" alone.
  EXPECT_EQ(wavSamples(out("mix.wav")), asWavSamples(mixOf(you, others)));

  Session expected = recorder->session();
  expected.finalizedAt = Date::fromReferenceSeconds(5000);
  EXPECT_EQ(storedSession("session-1"), expected);
  EXPECT_EQ(recorder->session().finalizedAt, std::nullopt) << "the copy in memory is unchanged";
  EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(root()).empty());
  EXPECT_FALSE(fs::exists(out(".you.wav.partial")));
}

TEST_F(FinalizeTest, MixAddsAndClampsWithoutScaling) {
  const struct {
    float you, others, mixed;
  } cases[] = {{0.8f, 0.7f, 1.0f}, {-0.9f, -0.5f, -1.0f}, {0.25f, -0.5f, -0.25f}, {0.0f, 0.125f, 0.125f}};
  std::vector<float> you, others, expected;
  for (const auto& c : cases) {
    you.push_back(c.you);
    others.push_back(c.others);
    expected.push_back(c.mixed);
  }
  writeSpoolFile(root() / "s" / "you.f32", you);
  writeSpoolFile(root() / "s" / "others.f32", others);
  spool::mixChannels(root() / "s" / "you.f32", root() / "s" / "others.f32", 16000, out("mix.wav"));
  EXPECT_EQ(wavSamples(out("mix.wav")), asWavSamples(expected));
}

TEST_F(FinalizeTest, NothingRecordedFailsAndLeavesTheSessionInterrupted) {
  auto recorder = makeRecorder();
  // A 3-byte spool file holds no sample.
  files::writeFileAtomically(recorder->channelURL(ChunkSource::you), "abc");
  try {
    recorder->finalize(wavPerChannel(), out("mix.wav"));
    FAIL() << "expected nothingRecorded";
  } catch (const RecorderError& error) {
    EXPECT_EQ(error, RecorderError::nothingRecorded());
  }
  EXPECT_EQ(storedSession("session-1"), recorder->session());

  EXPECT_EQ(MeetingAudioRecorder::interruptedSessions(root()).size(), 1u);
}

TEST_F(FinalizeTest, AnInterruptedSessionWithoutAudioIsReportedEmptyAndResolved) {
  auto recorder = makeRecorder();
  files::writeFileAtomically(recorder->channelURL(ChunkSource::you), "abc");
  const auto outcome = Clock::withClock(clock_, [&] {
    return MeetingAudioRecorder::finalizeInterrupted(recorder->session(), root(), wavPerChannel(),
                                                     out("mix.wav"));
  });
  EXPECT_TRUE(outcome.empty);
  EXPECT_FALSE(outcome.isComplete()) << "nothing was saved";
  EXPECT_TRUE(outcome.wroteAllOutputs()) << "and nothing failed";
  EXPECT_TRUE(outcome.produced.empty());
  EXPECT_EQ(outcome.firstFailure, std::nullopt);
  EXPECT_EQ(storedSession("session-1").resolvedAt, Date::fromReferenceSeconds(5000));
  EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(root()).empty());
}

TEST_F(FinalizeTest, ARecordedMixedChannelIsConvertedInsteadOfMixing) {
  auto recorder = makeRecorder();
  recorder->append(ramp(100, 0.1f), ChunkSource::mixed);
  const auto outcome = recorder->finalize(wavPerChannel(), out("mix.wav"));
  EXPECT_EQ(outcome.produced, (std::map<ChunkSource, fs::path>{{ChunkSource::mixed, out("mixed.wav")}}));
  EXPECT_FALSE(fs::exists(out("mix.wav")));
}

TEST_F(FinalizeTest, NoMixWithoutAMixDestination) {
  auto recorder = makeRecorder();
  recorder->append(ramp(100, 0.1f), ChunkSource::you);
  const auto outcome = recorder->finalize(wavPerChannel(), std::nullopt);
  EXPECT_EQ(outcome.produced.size(), 1u);
  EXPECT_FALSE(outcome.mixedFailed);
  EXPECT_TRUE(storedSession("session-1").finalizedAt);
}

TEST_F(FinalizeTest, OneFailedChannelDoesNotStopTheOthersAndKeepsTheSessionInterrupted) {
  auto recorder = makeRecorder();
  recorder->append(ramp(100, 0.1f), ChunkSource::you);
  recorder->append(ramp(100, 0.2f), ChunkSource::others);
  files::writeFileAtomically(folder_ / "not-a-folder", "");
  const auto into = [&](ChunkSource channel) {
    return channel == ChunkSource::you ? folder_ / "not-a-folder" / "you.wav" : out("others.wav");
  };
  const auto outcome = recorder->finalize(into, out("mix.wav"));
  EXPECT_EQ(outcome.failed, std::vector{ChunkSource::you});
  EXPECT_FALSE(outcome.mixedFailed);
  EXPECT_EQ(outcome.produced.size(), 2u);  // others and the mix
  ASSERT_TRUE(outcome.firstFailure);
  EXPECT_THAT(*outcome.firstFailure, ::testing::HasSubstr("not-a-folder"));
  EXPECT_FALSE(outcome.isComplete());
  EXPECT_FALSE(storedSession("session-1").finalizedAt);
  EXPECT_EQ(MeetingAudioRecorder::interruptedSessions(root()).size(), 1u);
}

TEST_F(FinalizeTest, FinalizingAgainReplacesEarlierFilesAndStaleStaging) {
  files::createDirectories(out(""));
  files::writeFileAtomically(out("you.wav"), "old content");
  files::writeFileAtomically(out(".you.wav.partial"), "left by a failed attempt");
  auto recorder = makeRecorder();
  recorder->append(ramp(100, 0.1f), ChunkSource::you);
  EXPECT_TRUE(recorder->finalize(wavPerChannel(), std::nullopt).isComplete());
  EXPECT_EQ(wavSamples(out("you.wav")), asWavSamples(ramp(100, 0.1f)));
  EXPECT_FALSE(fs::exists(out(".you.wav.partial")));
}

TEST_F(FinalizeTest, ACrashedRecordingIsFoundConvertedAndResolved) {
  const auto youFlushed = ramp(32000, 0.2f);
  const auto othersFlushed = ramp(16000, -0.3f);
  {
    auto recorder = makeRecorder("crashed");
    recorder->append(youFlushed, ChunkSource::you);
    recorder->append(othersFlushed, ChunkSource::others);
    recorder->append(ramp(900, 0.9f), ChunkSource::you);  // still pending at the crash: lost
  }                                                       // dropped without finalizing

  const auto sessions = MeetingAudioRecorder::interruptedSessions(root());
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].id, "crashed");
  EXPECT_EQ(sessions[0].documentID, "doc_1");

  const auto outcome =
      MeetingAudioRecorder::finalizeInterrupted(sessions[0], root(), wavPerChannel(), out("mix.wav"));
  EXPECT_TRUE(outcome.isComplete());
  EXPECT_EQ(wavSamples(out("you.wav")), asWavSamples(youFlushed));
  EXPECT_EQ(wavSamples(out("others.wav")), asWavSamples(othersFlushed));
  EXPECT_EQ(wavSamples(out("mix.wav")), asWavSamples(mixOf(youFlushed, othersFlushed)));
  EXPECT_EQ(storedSession("crashed"), sessions[0]) << "converting does not touch the descriptor";

  Clock::withClock(clock_, [&] { MeetingAudioRecorder::resolve(sessions[0], root()); });
  EXPECT_EQ(storedSession("crashed").resolvedAt, Date::fromReferenceSeconds(5000));
  EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(root()).empty());
}

TEST_F(FinalizeTest, ResolveKeepsAGivenFinalizedDate) {
  auto recorder = makeRecorder();
  Session session = recorder->session();
  session.finalizedAt = Date::fromReferenceSeconds(42);
  Clock::withClock(clock_, [&] { MeetingAudioRecorder::resolve(session, root()); });
  Session expected = session;
  expected.resolvedAt = Date::fromReferenceSeconds(5000);
  EXPECT_EQ(storedSession("session-1"), expected);
}

TEST_F(FinalizeTest, ListingSkipsWhatIsNotAnInterruptedSessionAndSortsByStart) {
  EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(folder_ / "absent").empty());

  makeRecorder("late", Date::fromReferenceSeconds(300));
  makeRecorder("early", Date::fromReferenceSeconds(100));
  makeRecorder("middle", Date::fromReferenceSeconds(200));
  const auto store = [&](const std::string& folder, const std::string& text) {
    fs::create_directories(root() / folder);
    files::writeFileAtomically(root() / folder / "session.json", text);
  };
  fs::create_directories(root() / "no-descriptor");
  store("garbled", "{not json");
  store("finalized",
        R"({"id":"finalized","documentID":"d","startedAt":1,"sampleRate":16000,"finalizedAt":2})");
  store("resolved", R"({"id":"resolved","documentID":"d","startedAt":1,"sampleRate":16000,"resolvedAt":2})");
  store("nulls",
        R"({"id":"nulls","documentID":"d","startedAt":150,"sampleRate":16000,"finalizedAt":null,"x":1})");
  // A descriptor whose id is not its folder's name would steer `discard` elsewhere.
  store("mismatch", R"({"id":"..","documentID":"d","startedAt":1,"sampleRate":16000})");
  files::writeFileAtomically(root() / "stray-file", "");

  std::vector<std::string> ids;
  for (const Session& session : MeetingAudioRecorder::interruptedSessions(root())) ids.push_back(session.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"early", "nulls", "middle", "late"}));
}

TEST_F(FinalizeTest, DiscardRemovesOnlyTheSessionFolder) {
  auto recorder = makeRecorder("doomed");
  recorder->append(ramp(10, 0.1f), ChunkSource::you);
  recorder->closeWithoutFinalizing();
  makeRecorder("kept");
  MeetingAudioRecorder::discard(recorder->session(), root());
  EXPECT_FALSE(fs::exists(root() / "doomed"));
  EXPECT_TRUE(fs::exists(root() / "kept" / "session.json"));
}

TEST_F(FinalizeTest, UnsafeIdsNeverReachOutsideTheirSessionFolder) {
  makeRecorder("kept");
  fs::create_directories(folder_ / "precious");
  files::writeFileAtomically(folder_ / "precious" / "data", "keep me");
  // A session folder that is a link to elsewhere is left alone.
  fs::create_directory_symlink(folder_ / "precious", root() / "linked");

  for (const std::string id : {"", ".", "..", "../precious", "kept/..", "linked"}) {
    Session session{.id = id,
                    .documentID = "d",
                    .startedAt = Date{},
                    .sampleRate = 16000,
                    .finalizedAt = std::nullopt,
                    .resolvedAt = std::nullopt};
    MeetingAudioRecorder::resolve(session, root());
    MeetingAudioRecorder::discard(session, root());
    const auto outcome =
        MeetingAudioRecorder::finalizeInterrupted(session, root(), wavPerChannel(), std::nullopt);
    EXPECT_TRUE(outcome.produced.empty()) << id;
    EXPECT_TRUE(fs::exists(root() / "kept" / "session.json")) << id;
    EXPECT_EQ(files::readFile(folder_ / "precious" / "data"), "keep me") << id;
    EXPECT_FALSE(fs::exists(folder_ / "session.json")) << id;
    EXPECT_FALSE(fs::exists(root() / "session.json")) << id;
    EXPECT_FALSE(fs::exists(folder_ / "precious" / "session.json")) << id;
  }
}

}  // namespace
}  // namespace tessary::capture
