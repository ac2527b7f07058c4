// The dictation's hold on the microphone, and the one sentence every road
// other than dictation shows when it is refused.
#pragma once

#include <optional>
#include <string>

namespace tessary::lifecycle {

struct CaptureOwnership {
  enum class Kind { free, capturing, draining };
  Kind kind = Kind::free;
  std::string session;  // the dictation session while capturing or draining

  static CaptureOwnership capturing(std::string session) { return {Kind::capturing, std::move(session)}; }
  static CaptureOwnership draining(std::string session) { return {Kind::draining, std::move(session)}; }
  bool isFree() const { return kind == Kind::free; }
  bool operator==(const CaptureOwnership&) const = default;
};

// The busy reason of something else first, then the dictation's own state.
std::optional<std::string> combinedBusyReason(const CaptureOwnership& ownership, bool pendingStart,
                                              const std::optional<std::string>& captureBusyReason);

}  // namespace tessary::lifecycle
