// The windowed drain over scripted recordings and engines.
#include "App/LiveMeeting/Audio/MeetingDrain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"

namespace tessary::live {
namespace {

struct Slice {
  ChunkSource channel;
  std::int64_t window;
  std::size_t size;
  bool operator==(const Slice&) const = default;
};

// A recording whose samples hold their window's number, and an engine that
// answers each slice from a script keyed by channel and window.
class ScriptedDrain {
 public:
  std::map<ChunkSource, std::int64_t> counts;
  std::int64_t shortBy = 0;  // the first read comes back this much short
  std::map<std::pair<ChunkSource, std::int64_t>, std::function<WindowOutcome()>> script;
  std::vector<Slice> slices;
  std::vector<Segment> emitted;

  DrainInputs inputs() {
    return DrainInputs{
        .documentID = DocumentID("doc_m"),
        .recordedSamples = [this](ChunkSource channel) { return counts.count(channel) ? counts[channel] : 0; },
        .readSamples =
            [this](ChunkSource, std::int64_t from, std::int64_t to) {
              std::int64_t length = to - from - std::exchange(shortBy, 0);
              return std::vector<float>(static_cast<std::size_t>(length), static_cast<float>(from / 480000));
            },
        .transcribe =
            [this](ChunkSource channel, std::vector<float> samples) {
              const auto window = static_cast<std::int64_t>(samples.at(0));
              {
                std::lock_guard lock(mutex);
                slices.push_back({channel, window, samples.size()});
              }
              auto entry = script.find({channel, window});
              if (entry == script.end()) return WindowOutcome::transcribed({});
              return entry->second();
            },
        .emit = [this](Segment segment) { emitted.push_back(std::move(segment)); },
    };
  }

  std::mutex mutex;
};

Segment line(std::string text, std::optional<double> start, std::optional<double> end = std::nullopt) {
  return Segment{.id = SegmentID("e"), .documentID = DocumentID("x"), .speaker = "engine", .tsStart = start,
                 .tsEnd = end, .text = std::move(text)};
}

std::function<WindowOutcome()> says(std::vector<Segment> segments) {
  return [segments] { return WindowOutcome::transcribed(segments); };
}

TEST(MeetingDrainTest, SixtyFiveAndFortySecondsGiveThreeWindowsInTimeOrder) {
  ScriptedDrain drain;
  drain.counts = {{ChunkSource::you, 1040000}, {ChunkSource::others, 640000}};
  drain.script[{ChunkSource::you, 0}] = says({line("you late", 5.0), line("you tie", 2.0, 3.0)});
  drain.script[{ChunkSource::others, 0}] = says({line("others tie", 2.0), line("  \n ", 1.0), line("others early", 1.0)});
  drain.script[{ChunkSource::you, 1}] = says({line("  padded  ", std::nullopt)});
  drain.script[{ChunkSource::others, 1}] = says({line("others w2", 0.5)});
  drain.script[{ChunkSource::you, 2}] = says({line("last", 1.0)});

  const DrainReport report = drainRecording(drain.inputs());

  EXPECT_EQ(report, (DrainReport{.completedWindows = 5}));
  EXPECT_EQ(report.failureMessage(), std::nullopt);
  EXPECT_EQ(drain.slices, (std::vector<Slice>{{ChunkSource::you, 0, 480000},
                                              {ChunkSource::others, 0, 480000},
                                              {ChunkSource::you, 1, 480000},
                                              {ChunkSource::others, 1, 160000},
                                              {ChunkSource::you, 2, 80000}}));
  std::vector<std::string> texts;
  for (const auto& segment : drain.emitted) texts.push_back(segment.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"others early", "you tie", "others tie", "you late", "padded",
                                             "others w2", "last"}));
  for (std::size_t i = 0; i < drain.emitted.size(); ++i) {
    EXPECT_EQ(drain.emitted[i].idx, static_cast<std::int64_t>(i));
    EXPECT_EQ(drain.emitted[i].documentID, DocumentID("doc_m"));
    EXPECT_EQ(drain.emitted[i].id.rawValue().size(), 40u);
    EXPECT_FALSE(drain.emitted[i].words.has_value());
  }
  EXPECT_EQ(drain.emitted[1].speaker, "You");
  EXPECT_EQ(drain.emitted[1].tsEnd, 3.0);
  EXPECT_EQ(drain.emitted[0].speaker, "Others");
  EXPECT_EQ(drain.emitted[0].tsEnd, std::nullopt);
  EXPECT_EQ(drain.emitted[4].tsStart, 30.0);  // no engine time: the window start
  EXPECT_EQ(drain.emitted[4].tsEnd, std::nullopt);
  EXPECT_EQ(drain.emitted[6].tsStart, 61.0);
}

TEST(MeetingDrainTest, ShortReadsFailuresAndTinyChannelsAreAccounted) {
  {
    ScriptedDrain drain;
    drain.counts = {{ChunkSource::you, 1000}, {ChunkSource::others, 1599}, {ChunkSource::mixed, 0}};
    EXPECT_EQ(drainRecording(drain.inputs()), DrainReport{});
    EXPECT_TRUE(drain.slices.empty());
  }
  {
    ScriptedDrain drain;
    drain.counts = {{ChunkSource::you, 480000 + 1000}};
    drain.shortBy = 800;
    const DrainReport report = drainRecording(drain.inputs());
    EXPECT_EQ(report.unreadableWindows, 1);
    EXPECT_EQ(report.completedWindows, 1);  // the last 1000 samples are below the minimum
    EXPECT_EQ(drain.slices.size(), 1u);
    EXPECT_EQ(drain.slices[0].size, 479200u);
    EXPECT_EQ(report.failureMessage(),
              "meeting transcript is incomplete: 1 of 2 audio windows could not be transcribed \u2014 800 samples "
              "could not be read back from the recording");
  }
  {
    ScriptedDrain drain;
    drain.counts = {{ChunkSource::you, 960000}, {ChunkSource::mixed, 100000}};
    drain.script[{ChunkSource::you, 0}] = [] { return WindowOutcome::failed("E1"); };
    drain.script[{ChunkSource::mixed, 0}] = says({line("mixed", 0.0)});
    drain.script[{ChunkSource::you, 1}] = [] { return WindowOutcome::failed("E2"); };
    const DrainReport report = drainRecording(drain.inputs());
    EXPECT_EQ(report.failedWindows, 2);
    EXPECT_EQ(report.failureMessage(),
              "meeting transcript is incomplete: 2 of 3 audio windows could not be transcribed \u2014 E1");
    ASSERT_EQ(drain.emitted.size(), 1u);
    EXPECT_EQ(drain.emitted[0].speaker, std::nullopt);
  }
}

TEST(MeetingDrainTest, AStalledSliceEndsTheDrainAfterEmittingTheWindowSoFar) {
  auto clock = std::make_shared<ManualClock>();
  // Outlives the test body: the abandoned engine still runs when the drain returns.
  auto owned = std::make_shared<ScriptedDrain>();
  ScriptedDrain& drain = *owned;
  drain.counts = {{ChunkSource::you, 960000}, {ChunkSource::others, 960000}};
  drain.script[{ChunkSource::you, 0}] = says({line("before the stall", 1.0)});
  // An engine that ignores cancellation: it is left behind, not awaited.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto stuck = std::make_shared<std::atomic<bool>>(false);
  drain.script[{ChunkSource::others, 0}] = [release, stuck] {
    stuck->store(true);
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return WindowOutcome::transcribed({});
  };
  DrainInputs inputs = drain.inputs();
  inputs.transcribe = [owned, transcribe = inputs.transcribe](ChunkSource channel, std::vector<float> samples) {
    return transcribe(channel, std::move(samples));
  };
  Task<DrainReport> running =
      spawnThread([&] { return Clock::withClock(clock, [&] { return drainRecording(inputs); }); });
  while (!stuck->load()) std::this_thread::yield();
  // The first slice's timer has been let go of; only the stuck slice's sleeps.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(std::chrono::seconds(119));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(running.isDone());
  clock->advance(std::chrono::seconds(1));
  const DrainReport report = running.get();
  release->store(true);
  EXPECT_EQ(report.stalledAfterSeconds, 120);
  EXPECT_EQ(report.failureMessage(), "meeting transcription stalled \u2014 no window completed in 120s");
  ASSERT_EQ(drain.emitted.size(), 1u);
  EXPECT_EQ(drain.emitted[0].text, "before the stall");
  EXPECT_EQ(drain.slices.size(), 2u);
}

TEST(MeetingDrainTest, CancellingDuringASliceEndsWithoutEmittingThatWindow) {
  ScriptedDrain drain;
  drain.counts = {{ChunkSource::you, 960000}, {ChunkSource::others, 960000}};
  drain.script[{ChunkSource::you, 0}] = says({line("kept back", 1.0)});
  std::atomic<bool> started{false};
  drain.script[{ChunkSource::others, 0}] = [&started] {
    started = true;
    // Honours cancellation like a real engine: its wait throws, which the
    // transcription turns into a failure.
    try {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      waitCancellable(cv, lock, [] { return false; });
    } catch (const TessaryError& error) {
      return WindowOutcome::failed(error.description());
    }
    return WindowOutcome::transcribed({});
  };
  Task<DrainReport> running = spawnThread([&] { return drainRecording(drain.inputs()); });
  while (!started) std::this_thread::yield();
  running.cancel();
  const DrainReport report = running.get();
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.failedWindows, 0);
  EXPECT_TRUE(drain.emitted.empty());
  EXPECT_EQ(drain.slices.size(), 2u);
}

}  // namespace
}  // namespace tessary::live
