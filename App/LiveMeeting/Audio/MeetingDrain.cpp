#include "App/LiveMeeting/Audio/MeetingDrain.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"

namespace tessary::live {
namespace {

constexpr double kSampleRate = 16000.0;

// The shared ground of one slice's race. The losing side may still be
// running after the drain moved on (an engine that ignores cancellation), so
// it only ever touches this, never the drain's own state.
struct Race {
  std::mutex mutex;
  std::condition_variable_any decided;
  bool done = false;
  std::optional<WindowOutcome> outcome;

  void settle(std::optional<WindowOutcome> value) {
    {
      std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      outcome = std::move(value);
    }
    decided.notify_all();
  }
};

// The slice's outcome, or none when the stall limit (or a cancellation of
// the drain) came first. The loser is cancelled and abandoned, not awaited.
std::optional<WindowOutcome> raceAgainstStall(const DrainInputs& inputs, ChunkSource channel,
                                              std::vector<float> samples) {
  auto race = std::make_shared<Race>();
  auto transcribe = inputs.transcribe;
  Task<void> work = spawnThread([race, transcribe, channel, samples = std::move(samples)]() mutable {
    try {
      race->settle(transcribe(channel, std::move(samples)));
    } catch (const std::exception& error) {
      race->settle(WindowOutcome::failed(error.what()));
    }
  });
  const auto clock = Clock::current();
  const auto deadline = clock->now(ClockKind::continuous) + std::chrono::seconds(inputs.stallSeconds);
  Task<void> timer = spawnThread([race, clock, deadline] {
    try {
      clock->sleepUntil(ClockKind::continuous, deadline);
    } catch (...) {
      // Interrupted: produces nothing, like the expiry.
    }
    race->settle(std::nullopt);
  });
  try {
    std::unique_lock lock(race->mutex);
    waitCancellable(race->decided, lock, [&] { return race->done; });
  } catch (const TessaryError&) {
    race->settle(std::nullopt);
  }
  work.cancel();
  timer.cancel();
  std::lock_guard lock(race->mutex);
  return race->outcome;
}

Segment meetingSegment(const Segment& engine, const DocumentID& documentID, const std::optional<std::string>& speaker,
                       double windowStart) {
  return Segment{.id = SegmentID::make(),
                 .documentID = documentID,
                 .idx = 0,
                 .source = SegmentSource::transcript,
                 .speaker = speaker,
                 .tsStart = windowStart + engine.tsStart.value_or(0),
                 .tsEnd = engine.tsEnd ? std::optional<double>(windowStart + *engine.tsEnd) : std::nullopt,
                 .text = text::trimmingWhitespaceAndNewlines(engine.text)};
}

}  // namespace

const std::vector<DrainChannel>& meetingChannels() {
  static const std::vector<DrainChannel> channels{
      {ChunkSource::you, "You"}, {ChunkSource::others, "Others"}, {ChunkSource::mixed, std::nullopt}};
  return channels;
}

std::optional<std::string> DrainReport::failureMessage() const {
  if (stalledAfterSeconds) {
    return "meeting transcription stalled \u2014 no window completed in " + std::to_string(*stalledAfterSeconds) +
           "s";
  }
  const std::int64_t failed = failedWindows + unreadableWindows;
  if (failed == 0) return std::nullopt;
  std::string sentence = "meeting transcript is incomplete: " + std::to_string(failed) + " of " +
                         std::to_string(failed + completedWindows) + " audio windows could not be transcribed";
  if (firstFailure) sentence += " \u2014 " + *firstFailure;
  return sentence;
}

DrainReport drainRecording(const DrainInputs& inputs) {
  DrainReport report;
  struct Kept {
    DrainChannel channel;
    std::int64_t count;
  };
  std::vector<Kept> kept;
  for (const auto& channel : meetingChannels()) {
    const std::int64_t count = inputs.recordedSamples(channel.channel);
    if (count >= inputs.minimumSamples) kept.push_back({channel, count});
  }
  if (kept.empty()) return report;
  std::int64_t total = 0;
  for (const auto& channel : kept) total = std::max(total, channel.count);

  std::int64_t cursor = 0;
  std::int64_t counter = 0;
  if (isCancelled()) {
    report.cancelled = true;
    return report;
  }
  struct Accumulated {
    Segment segment;
    std::size_t position;
  };
  std::vector<Accumulated> accumulator;
  auto emitWindow = [&] {
    std::stable_sort(accumulator.begin(), accumulator.end(), [](const Accumulated& a, const Accumulated& b) {
      const double startA = a.segment.tsStart.value_or(0);
      const double startB = b.segment.tsStart.value_or(0);
      if (startA != startB) return startA < startB;
      return a.position < b.position;
    });
    for (auto& entry : accumulator) {
      entry.segment.idx = counter++;
      inputs.emit(std::move(entry.segment));
    }
    accumulator.clear();
  };

  while (true) {
    const std::int64_t windowEnd = cursor + inputs.windowSamples;
    const std::int64_t sliceLimit = std::min(windowEnd, total);
    accumulator.clear();
    const double windowStart = static_cast<double>(cursor) / kSampleRate;
    for (const auto& channel : kept) {
      if (cursor >= channel.count) continue;
      const std::int64_t sliceEnd = std::min(channel.count, sliceLimit);
      const std::int64_t wanted = sliceEnd - cursor;
      std::vector<float> samples = inputs.readSamples(channel.channel.channel, cursor, sliceEnd);
      const auto got = static_cast<std::int64_t>(samples.size());
      if (got < wanted) {
        report.unreadableWindows += 1;
        if (!report.firstFailure) {
          report.firstFailure = std::to_string(wanted - got) + " samples could not be read back from the recording";
        }
      }
      if (got < inputs.minimumSamples) continue;
      std::optional<WindowOutcome> outcome = raceAgainstStall(inputs, channel.channel.channel, std::move(samples));
      if (isCancelled() && (!outcome || outcome->isFailed())) {
        report.cancelled = true;
        return report;
      }
      if (!outcome) {
        emitWindow();
        report.stalledAfterSeconds = inputs.stallSeconds;
        return report;
      }
      if (outcome->isFailed()) {
        report.failedWindows += 1;
        if (!report.firstFailure) report.firstFailure = std::get<std::string>(outcome->value);
        continue;
      }
      report.completedWindows += 1;
      for (const auto& engineSegment : std::get<std::vector<Segment>>(outcome->value)) {
        Segment segment = meetingSegment(engineSegment, inputs.documentID, channel.channel.speaker, windowStart);
        if (segment.text.empty()) continue;
        accumulator.push_back({std::move(segment), accumulator.size()});
      }
    }
    emitWindow();
    if (total <= windowEnd) return report;
    cursor = sliceLimit;
    if (isCancelled()) {
      report.cancelled = true;
      return report;
    }
  }
}

}  // namespace tessary::live
