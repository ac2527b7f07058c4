#include "Gemma4/Download/Gemma4DownloadTypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tessary::gemma4 {

std::string formatByteCount(std::int64_t bytes) {
  if (bytes == 1 || bytes == -1) return std::to_string(bytes) + " byte";
  if (bytes > -1000 && bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 6> units{"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Move up a unit whenever one decimal would show 1000.0.
  while (std::fabs(value) >= 999.95 && unit + 1 < units.size()) {
    value /= 1000;
    ++unit;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

double Gemma4DownloadProgress::bytesFraction() const {
  double fraction = 0;
  if (totalBytes > 0)
    fraction = static_cast<double>(completedBytes) / static_cast<double>(totalBytes);
  else if (totalFiles > 0)
    fraction = static_cast<double>(completedFiles) / static_cast<double>(totalFiles);
  return std::min(fraction, 1.0);
}

double Gemma4DownloadProgress::filesFraction() const {
  if (totalFiles <= 0) return 0;
  return std::min(static_cast<double>(completedFiles) / static_cast<double>(totalFiles), 1.0);
}

std::string Gemma4DownloadProgress::formattedSpeed() const {
  if (!(bytesPerSecond > 0)) return "-";
  return formatByteCount(static_cast<std::int64_t>(bytesPerSecond)) + "/s";
}

std::optional<std::string> Gemma4DownloadProgress::formattedETA() const {
  if (!estimatedSecondsRemaining || !(*estimatedSecondsRemaining > 0)) return std::nullopt;
  const double seconds = *estimatedSecondsRemaining;
  if (seconds < 60) return "~" + std::to_string(static_cast<std::int64_t>(seconds)) + "s remaining";
  return "~" + std::to_string(static_cast<std::int64_t>(std::ceil(seconds / 60))) + " min remaining";
}

std::string Gemma4DownloadProgress::formattedProgress() const {
  std::string text = formatByteCount(completedBytes);
  if (totalBytes >= 1) text += " of " + formatByteCount(totalBytes);
  return text;
}

Gemma4DownloadError Gemma4DownloadError::noFilesFound(std::string modelId) {
  auto description = "No files found for " + modelId;
  return {Case::noFilesFound, std::move(modelId), 0, std::move(description)};
}

Gemma4DownloadError Gemma4DownloadError::apiFailed(std::string modelId) {
  auto description = "HuggingFace API unreachable for " + modelId;
  return {Case::apiFailed, std::move(modelId), 0, std::move(description)};
}

Gemma4DownloadError Gemma4DownloadError::parseError(std::string modelId) {
  auto description = "Could not parse API response for " + modelId;
  return {Case::parseError, std::move(modelId), 0, std::move(description)};
}

Gemma4DownloadError Gemma4DownloadError::httpError(std::string fileName, int status) {
  auto description = "HTTP " + std::to_string(status) + " for " + fileName;
  return {Case::httpError, std::move(fileName), status, std::move(description)};
}

Gemma4DownloadError Gemma4DownloadError::networkError(std::string modelId, std::string underlying) {
  auto description = "Network error for " + modelId + ": " + underlying;
  return {Case::networkError, std::move(modelId), 0, std::move(description)};
}

Gemma4DownloadError Gemma4DownloadError::cancelled(std::string text) {
  return {Case::cancelled, std::move(text), 0, "Download cancelled"};
}

bool ModelStatus::isTerminal() const {
  return kind_ == Case::failed || kind_ == Case::downloaded || kind_ == Case::ready;
}

std::optional<Gemma4DownloadProgress> ModelStatus::progress() const {
  if (const auto* progress = std::get_if<Gemma4DownloadProgress>(&payload_)) return *progress;
  return std::nullopt;
}

std::string ModelStatus::label() const {
  switch (kind_) {
    case Case::downloading:
      return "Downloading " +
             std::to_string(static_cast<std::int64_t>(std::get<Gemma4DownloadProgress>(payload_).bytesFraction() * 100)) +
             "%";
    case Case::failed: return "Failed";
    case Case::notDownloaded: return "Not downloaded";
    case Case::downloaded: return "Downloaded";
    case Case::loading: return "Loading";
    case Case::ready: return "Ready";
  }
  return {};
}

}  // namespace tessary::gemma4
