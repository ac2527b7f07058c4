#include "Transcription/Rolling/RollingResult.h"

namespace tessary {
namespace {

std::string joinNonEmpty(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

}  // namespace

std::string RollingResult::raw() const {
  return joinNonEmpty(rawParts);
}
std::string RollingResult::cleaned() const {
  return joinNonEmpty(cleanedParts);
}

}  // namespace tessary
