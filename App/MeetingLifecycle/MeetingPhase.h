// The meeting phase of the delegate and everything derived from it: the
// published flags, the panel's live flag, and the capture-busy rules that
// every capture road consults. Pure functions over a snapshot, so the rules
// can be checked without the delegate.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/MeetingLifecycle/AudioOwner.h"

namespace tessary::lifecycle {

enum class MeetingPhase { idle, starting, active, stopping, recovering };

// What a change of phase refreshes, all at once.
struct MeetingFlags {
  bool isMeetingActive = false;  // starting or active
  bool isMeetingBusy = false;    // anything but idle
  bool meetingLive = false;      // the panel's flag: active only

  bool operator==(const MeetingFlags&) const = default;
};

MeetingFlags meetingFlags(MeetingPhase phase);

// The sentence that names a busy meeting; none while idle.
std::optional<std::string> meetingBusySentence(MeetingPhase phase);

// Holds the phase; every change runs the refresh at once, so the published
// flags and the panel never lag behind it.
class MeetingPhaseState {
 public:
  explicit MeetingPhaseState(std::function<void(MeetingPhase, const MeetingFlags&)> refresh)
      : refresh_(std::move(refresh)) {}
  MeetingPhase get() const { return phase_; }
  void set(MeetingPhase phase) {
    phase_ = phase;
    if (refresh_) refresh_(phase_, meetingFlags(phase_));
  }

 private:
  MeetingPhase phase_ = MeetingPhase::idle;
  std::function<void(MeetingPhase, const MeetingFlags&)> refresh_;
};

// Everything the two capture-busy rules read, taken at one moment.
struct CaptureState {
  MeetingPhase phase = MeetingPhase::idle;
  bool dictationHoldsCapture = false;  // capture ownership is not free
  bool isRunningRecall = false;
  bool isRunningCommand = false;
  bool screenCaptureBusy = false;
  std::optional<AudioOwner::Holder> audioOwnerHolder;
};

// Whether anything stands in the way of a new capture. A hold by another
// recording (`external`) does not count: that recorder refuses on its own.
bool isCaptureBusy(const CaptureState& state);

// The sentence that refuses a new capture for a reason other than the
// dictation's own hold; none when nothing such stands in the way. A hold by
// an in-app dictation or another recording has no sentence here.
std::optional<std::string> captureBusyReason(const CaptureState& state);

}  // namespace tessary::lifecycle
