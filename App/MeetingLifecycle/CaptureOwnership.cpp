#include "App/MeetingLifecycle/CaptureOwnership.h"

namespace tessary::lifecycle {

std::optional<std::string> combinedBusyReason(const CaptureOwnership& ownership, bool pendingStart,
                                              const std::optional<std::string>& captureBusyReason) {
  if (captureBusyReason) return captureBusyReason;
  switch (ownership.kind) {
    case CaptureOwnership::Kind::capturing:
      return "Dictation is running — finish that first.";
    case CaptureOwnership::Kind::draining:
      return "Dictation is finishing — try again in a moment.";
    case CaptureOwnership::Kind::free:
      if (pendingStart) return "A dictation is about to start — finish that first.";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tessary::lifecycle
