// The windowed transcription of a finished meeting recording: 30-second
// slices of each channel (you, others, mixed) in turn, each slice raced
// against a stall limit on the monotonic clock, every window's lines handed
// on in start-time order and numbered across the whole drain.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"

namespace tessary::live {

// What transcribing one slice gave: the engine's segments (times relative to
// the slice) or the description of its error.
struct WindowOutcome {
  std::variant<std::vector<Segment>, std::string> value;

  static WindowOutcome transcribed(std::vector<Segment> segments) { return {std::move(segments)}; }
  static WindowOutcome failed(std::string description) { return {std::move(description)}; }
  bool isFailed() const { return std::holds_alternative<std::string>(value); }
};

struct DrainReport {
  std::int64_t completedWindows = 0;
  std::int64_t failedWindows = 0;
  std::int64_t unreadableWindows = 0;
  std::optional<std::string> firstFailure;
  std::optional<std::int64_t> stalledAfterSeconds;
  bool cancelled = false;

  // The stalled or incomplete sentence; none for a complete drain.
  std::optional<std::string> failureMessage() const;

  bool operator==(const DrainReport&) const = default;
};

struct DrainChannel {
  ChunkSource channel;
  std::optional<std::string> speaker;
};
// you ("You"), others ("Others"), mixed (no speaker), in that order.
const std::vector<DrainChannel>& meetingChannels();

struct DrainInputs {
  DocumentID documentID;
  std::int64_t windowSamples = 480000;
  std::int64_t stallSeconds = 120;
  std::int64_t minimumSamples = 1600;
  std::function<std::int64_t(ChunkSource)> recordedSamples;
  std::function<std::vector<float>(ChunkSource, std::int64_t from, std::int64_t to)> readSamples;
  // Never throws; failures come back as `failed`.
  std::function<WindowOutcome(ChunkSource, std::vector<float>)> transcribe;
  std::function<void(Segment)> emit;
};

// Never throws. Cancellation of the calling task is checked before the first
// window, after each slice's race and between windows.
DrainReport drainRecording(const DrainInputs& inputs);

}  // namespace tessary::live
