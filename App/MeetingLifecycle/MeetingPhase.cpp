#include "App/MeetingLifecycle/MeetingPhase.h"

namespace tessary::lifecycle {

MeetingFlags meetingFlags(MeetingPhase phase) {
  return {.isMeetingActive = phase == MeetingPhase::starting || phase == MeetingPhase::active,
          .isMeetingBusy = phase != MeetingPhase::idle,
          .meetingLive = phase == MeetingPhase::active};
}

std::optional<std::string> meetingBusySentence(MeetingPhase phase) {
  switch (phase) {
    case MeetingPhase::idle:
      return std::nullopt;
    case MeetingPhase::starting:
      return "A meeting is starting — give it a moment.";
    case MeetingPhase::active:
      return "A meeting is recording — stop it first.";
    case MeetingPhase::stopping:
      return "A meeting is still finishing — try again in a moment.";
    case MeetingPhase::recovering:
      return "A meeting is being rebuilt from its audio.";
  }
  return std::nullopt;
}

bool isCaptureBusy(const CaptureState& state) {
  if (meetingFlags(state.phase).isMeetingBusy || state.dictationHoldsCapture || state.isRunningRecall ||
      state.isRunningCommand || state.screenCaptureBusy) {
    return true;
  }
  return state.audioOwnerHolder && *state.audioOwnerHolder != AudioOwner::Holder::external;
}

std::optional<std::string> captureBusyReason(const CaptureState& state) {
  if (state.audioOwnerHolder && isDataOperation(*state.audioOwnerHolder)) {
    return std::string(refusal(*state.audioOwnerHolder));
  }
  if (auto sentence = meetingBusySentence(state.phase)) return sentence;
  if (state.isRunningRecall) return "Recall is listening — finish that first.";
  if (state.isRunningCommand) return "Rewrite is listening — finish that first.";
  if (state.screenCaptureBusy) return "Another recording is using the microphone.";
  return std::nullopt;
}

}  // namespace tessary::lifecycle
