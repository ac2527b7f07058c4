#include "App/MeetingLifecycle/DictationWatchdogs.h"

#include <cmath>
#include <cstdio>

namespace tessary::lifecycle {

namespace {
constexpr const char* kCountdown = "Still listening — auto-stops in ";
}

CaptureWatchVerdict captureWatchVerdict(std::int64_t chunks, float maxRMS) {
  if (chunks == 0) return CaptureWatchVerdict::noChunks;
  if (maxRMS < 0.005f) return CaptureWatchVerdict::belowSpeechLevel;
  return CaptureWatchVerdict::keepListening;
}

std::optional<std::string> activityNote(double idleSeconds, const std::string& currentNote,
                                        const std::string& keyName, double limit, double lead) {
  if (idleSeconds >= limit - lead) {
    const auto left = static_cast<long long>(std::ceil(limit - idleSeconds));
    return kCountdown + std::to_string(left) + "s";
  }
  if (currentNote.rfind("Still listening — auto-stops", 0) == 0) {
    return "Tap " + keyName + " again or Stop to finish";
  }
  return std::nullopt;
}

bool shouldForceRelease(bool stillHeldBySession, bool micStreamEnded) { return stillHeldBySession && !micStreamEnded; }

std::string micLevelText(float rms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(rms));
  return text;
}

}  // namespace tessary::lifecycle
