// The meeting-so-far transcript over a scripted recording and engine, with
// the running transcript saved in a temporary support folder.
#include "App/LiveMeeting/Assist/MeetingSoFar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"
#include "Core/Runtime/Task.h"

namespace tessary::live {
namespace {

constexpr std::int64_t kSecond = 16000;

// Samples carry their channel and position, so the engine knows which window
// it was given and answers with one word naming it.
class ScriptedMeeting {
 public:
  std::map<ChunkSource, std::int64_t> counts;
  std::map<std::pair<ChunkSource, std::int64_t>, int> calls;
  std::map<std::pair<ChunkSource, std::int64_t>, std::string> failures;
  std::function<void()> duringTranscription;
  std::mutex mutex;

  MeetingSoFarRun run(std::string vocabulary = "v1") {
    MeetingSoFarRun run;
    run.documentID = "doc_live";
    run.sessionID = "S";
    run.recordedSamples = [this](ChunkSource channel) { return counts[channel]; };
    run.samples = [this](ChunkSource channel, std::int64_t from, std::int64_t to) {
      const std::int64_t end = std::min(to, counts[channel]);
      const float code = static_cast<float>(from / 1000 + (channel == ChunkSource::others ? 5000 : 0));
      return std::vector<float>(static_cast<std::size_t>(std::max<std::int64_t>(end - from, 0)), code);
    };
    run.transcribe = [this](std::vector<float> samples) {
      const auto code = static_cast<std::int64_t>(samples.at(0));
      const ChunkSource channel = code >= 5000 ? ChunkSource::others : ChunkSource::you;
      const std::int64_t start = (code % 5000) * 1000;
      {
        std::lock_guard lock(mutex);
        calls[{channel, start}] += 1;
      }
      if (duringTranscription) duringTranscription();
      if (auto failure = failures.find({channel, start}); failure != failures.end()) {
        throw std::runtime_error(failure->second);
      }
      const std::string word = std::string(channel == ChunkSource::you ? "y" : "o") + std::to_string(start / kSecond);
      return std::vector<LiveTranscript::Utterance>{{0.5, word}};
    };
    run.vocabularyIdentity = vocabulary;
    return run;
  }
  void record(std::int64_t seconds) { counts = {{ChunkSource::you, seconds * kSecond}, {ChunkSource::others, seconds * kSecond}}; }
};

class MeetingSoFarTest : public ::testing::Test {
 protected:
  testing::SupportFolder support;
  ScriptedMeeting meeting;
};

TEST_F(MeetingSoFarTest, LaterRequestsReuseCommittedWindowsAndRedoOnlyTheTail) {
  meeting.record(20);
  auto first = buildMeetingSoFar(meeting.run());
  ASSERT_EQ(first.kind, AssistTranscript::Kind::ready);
  EXPECT_EQ(first.text, "You: y0\nOthers: o0\n");
  EXPECT_EQ(first.reuse, (AssistReuse{2, 2 * 20 * kSecond, 0, false}));
  auto saved = std::get<LiveTranscript>(LiveTranscriptStore::load("doc_live"));
  EXPECT_TRUE(saved.channels.at("you").committed.empty());
  EXPECT_EQ(saved.vocabularyIdentity, "v1");

  meeting.record(45);
  auto second = buildMeetingSoFar(meeting.run());
  EXPECT_EQ(second.reuse, (AssistReuse{4, 2 * (480000 + 720000 - 448000), 0, false}));
  EXPECT_EQ(second.text, "You: y0\nOthers: o0\nYou: y28\nOthers: o28\n");
  saved = std::get<LiveTranscript>(LiveTranscriptStore::load("doc_live"));
  EXPECT_EQ(saved.channels.at("others").incorporated, 480000);
  EXPECT_EQ(saved.channels.at("others").completedWindows, 1);

  meeting.record(80);
  auto third = buildMeetingSoFar(meeting.run());
  EXPECT_EQ(third.reuse.reusedSamples, 2 * 480000);
  EXPECT_EQ(third.reuse.windows, 4);
  EXPECT_FALSE(third.reuse.rebuilt);
  EXPECT_TRUE(third.notes.empty());
  EXPECT_EQ((meeting.calls[{ChunkSource::you, 0}]), 2);  // once as the first tail, once as the window
  EXPECT_EQ((meeting.calls[{ChunkSource::you, 448000}]), 2);
  EXPECT_EQ((meeting.calls[{ChunkSource::others, 896000}]), 1);
}

TEST_F(MeetingSoFarTest, ReuseCheckTakesTheFirstRuleThatApplies) {
  using K = ReuseVerdict::Kind;
  const std::map<ChunkSource, std::int64_t> recorded{{ChunkSource::you, 400000}, {ChunkSource::others, 400000}};
  auto saved = [](std::string session, std::int64_t incorporated, bool text, std::optional<std::string> vocab) {
    LiveTranscript::Channel channel{incorporated, {}, {}, std::nullopt};
    if (text) channel.committed.push_back({0, "words"});
    return LiveTranscriptStore::Loaded(LiveTranscript{session, {{"you", channel}}, vocab});
  };
  const struct {
    LiveTranscriptStore::Loaded loaded;
    ReuseVerdict expected;
  } cases[] = {
      {LiveTranscriptStore::None{}, {K::nothingSaved, ""}},
      {LiveTranscriptStore::Corrupt{}, {K::discard, "the saved running transcript could not be read"}},
      {LiveTranscriptStore::Outdated{}, {K::discard, "the saved running transcript predates speaker timing"}},
      {saved("T", 0, false, "v1"), {K::discard, "it was saved against a different recording"}},
      {saved("S", 500000, true, std::nullopt), {K::discard, "it claimed more audio than the recording holds"}},
      {saved("S", 4000, false, "v1"), {K::discard, "it had no text for audio it said it had covered"}},
      {saved("S", 3999, false, std::nullopt), {K::discard, "it predates recording which vocabulary produced it"}},
      {saved("S", 100, true, "v0"), {K::discard, "your vocabulary changed since it was last built"}},
      {saved("S", 100, true, "v1"), {K::reusable, ""}},
  };
  for (const auto& entry : cases) EXPECT_EQ(reuseCheck(entry.loaded, "S", 4000, recorded, "v1"), entry.expected);

  // A changed vocabulary rebuilds everything and says why.
  meeting.record(45);
  buildMeetingSoFar(meeting.run("v1"));
  auto rebuilt = buildMeetingSoFar(meeting.run("v2"));
  EXPECT_TRUE(rebuilt.reuse.rebuilt);
  EXPECT_EQ(rebuilt.reuse.reusedSamples, 0);
  EXPECT_EQ(rebuilt.notes, (std::vector<std::string>{"Rebuilt this meeting's transcript from the full recording "
                                                     "\u2014 your vocabulary changed since it was last built."}));
}

TEST_F(MeetingSoFarTest, FailuresAndSilentChannelsAreNoted) {
  meeting.counts = {{ChunkSource::you, 80 * kSecond}, {ChunkSource::others, 80 * kSecond}};
  meeting.failures[{ChunkSource::others, 448000}] = "engine broke";
  auto outcome = buildMeetingSoFar(meeting.run());
  ASSERT_EQ(outcome.kind, AssistTranscript::Kind::ready);
  auto saved = std::get<LiveTranscript>(LiveTranscriptStore::load("doc_live"));
  EXPECT_EQ(saved.channels.at("others").incorporated, 480000);
  EXPECT_TRUE(saved.channels.at("others").provisional.empty());
  EXPECT_EQ(outcome.notes,
            (std::vector<std::string>{"Some of the audio could not be transcribed (engine broke) \u2014 this covers the rest."}));

  LiveTranscriptStore::remove("doc_live");
  meeting.counts = {{ChunkSource::you, 10 * kSecond}, {ChunkSource::others, 0}};
  auto youOnly = buildMeetingSoFar(meeting.run());
  EXPECT_EQ(youOnly.text, "You: y0\n");
  EXPECT_EQ(youOnly.notes, (std::vector<std::string>{"No audio from the other participants has been captured yet "
                                                     "\u2014 this covers your side only."}));

  LiveTranscriptStore::remove("doc_live");
  meeting.failures[{ChunkSource::you, 0}] = "first failure";
  auto failed = buildMeetingSoFar(meeting.run());
  EXPECT_EQ(failed.kind, AssistTranscript::Kind::failed);
  EXPECT_EQ(failed.message, "first failure");

  meeting.counts = {{ChunkSource::you, 0}, {ChunkSource::others, 0}};
  EXPECT_EQ(buildMeetingSoFar(meeting.run()).kind, AssistTranscript::Kind::nothingRecorded);
}

TEST_F(MeetingSoFarTest, TwoConcurrentRequestsTranscribeEachWindowOnce) {
  meeting.record(100);
  meeting.duringTranscription = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  auto run = meeting.run();
  Task<AssistTranscript> a = spawnThread([&] { return buildMeetingSoFar(run); });
  Task<AssistTranscript> b = spawnThread([&] { return buildMeetingSoFar(run); });
  EXPECT_EQ(a.get().text, b.get().text);
  for (std::int64_t start : {0, 448000, 896000}) {
    // The tail of each request starts later than every completed window.
    EXPECT_EQ((meeting.calls[{ChunkSource::you, start}]), 1) << start;
    EXPECT_EQ((meeting.calls[{ChunkSource::others, start}]), 1) << start;
  }
}

TEST_F(MeetingSoFarTest, CancellingKeepsTheCommittedWindowsForTheNextRequest) {
  meeting.counts = {{ChunkSource::you, 100 * kSecond}, {ChunkSource::others, 0}};
  auto run = meeting.run();
  std::atomic<int> seen{0};
  Task<AssistTranscript> request;
  std::atomic<bool> ready{false};
  meeting.duringTranscription = [&] {
    while (!ready) std::this_thread::yield();
    if (++seen == 2) request.cancel();
  };
  request = spawnThread([&] { return buildMeetingSoFar(run); });
  ready = true;
  EXPECT_EQ(request.get().kind, AssistTranscript::Kind::cancelled);
  auto saved = std::get<LiveTranscript>(LiveTranscriptStore::load("doc_live"));
  EXPECT_EQ(saved.channels.at("you").completedWindows, 2);
  meeting.duringTranscription = nullptr;
  auto next = buildMeetingSoFar(meeting.run());
  EXPECT_EQ(next.reuse.reusedSamples, 928000);
  EXPECT_EQ((meeting.calls[{ChunkSource::you, 896000}]), 1);
}

TEST_F(MeetingSoFarTest, TheEntryNeedsAMeetingAndADurableRecording) {
  MeetingLiveAudio audio;
  MeetingSoFarServices services{&audio, nullptr, [] { return std::string("en-US"); },
                                [] { return VocabularySnapshot::none(); }};
  EXPECT_EQ(transcriptOfMeetingSoFar(services).kind, AssistTranscript::Kind::nothingRecorded);
  std::filesystem::create_directories(support.path());
  std::ofstream(support.path() / "meeting_sessions") << "not a folder";
  audio.open("doc_x");
  const auto outcome = transcriptOfMeetingSoFar(services);
  EXPECT_EQ(outcome.kind, AssistTranscript::Kind::failed);
  EXPECT_EQ(outcome.message, "this meeting has no durable recording on disk");
}

}  // namespace
}  // namespace tessary::live
