#include "App/MeetingLifecycle/MeetingStartRules.h"

#include <cstdio>

#include "Core/Text/Text.h"

namespace tessary::lifecycle {

std::optional<std::string> meetingStartPhaseRefusal(MeetingPhase phase) {
  switch (phase) {
    case MeetingPhase::idle:
      return std::nullopt;
    case MeetingPhase::active:
      return "A meeting is already being recorded.";
    case MeetingPhase::starting:
      return "A meeting is already starting.";
    case MeetingPhase::stopping:
    case MeetingPhase::recovering:
      return "The last meeting is still being processed. Try again in a moment.";
  }
  return std::nullopt;
}

std::optional<std::string> pendingMeetingTitle(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  return text::trimmingWhitespaceAndNewlines(*title);
}

std::string meetingDisplayTitle(const std::optional<std::string>& pendingTitle) {
  return pendingTitle && !pendingTitle->empty() ? *pendingTitle : "Meeting";
}

std::string meetingElapsedText(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace tessary::lifecycle
