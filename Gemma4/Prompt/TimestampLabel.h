// "MM:SS" of a time in seconds, truncated toward zero: the label of a video
// frame in prompts and reports.
#pragma once

#include <cstdio>
#include <string>

namespace tessary::gemma4 {

inline std::string minutesSecondsLabel(double seconds) {
  const auto whole = static_cast<long long>(seconds);
  char label[48];
  std::snprintf(label, sizeof label, "%02lld:%02lld", whole / 60, whole % 60);
  return label;
}

}  // namespace tessary::gemma4
