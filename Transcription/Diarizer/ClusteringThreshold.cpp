#include "Transcription/Diarizer/ClusteringThreshold.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tessary {

std::optional<double> parseClusteringThreshold(std::string_view text) {
  // from_chars takes no sign of its own but "-"; it never skips white space
  // and ignores the locale.
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || (text.starts_with('+') && digits.front() == '-')) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

double clusteringThresholdFromEnvironment() {
  const char* value = std::getenv(kClusteringThresholdVariable);
  if (!value) return kDefaultClusteringThreshold;
  return parseClusteringThreshold(value).value_or(kDefaultClusteringThreshold);
}

}  // namespace tessary
