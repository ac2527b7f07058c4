// What a model download tells the outside world: one progress snapshot with
// its display texts, why it failed, and the state of a model as a model
// list shows it.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace tessary::gemma4 {

// Decimal units: "1 byte", "999 bytes", "1.0 kB", "1.5 MB".
std::string formatByteCount(std::int64_t bytes);

struct Gemma4DownloadProgress {
  std::int64_t completedBytes = 0;
  std::int64_t totalBytes = 0;
  int completedFiles = 0;
  int totalFiles = 0;
  std::string currentFile;
  double bytesPerSecond = 0;
  std::optional<double> estimatedSecondsRemaining;

  double bytesFraction() const;
  double filesFraction() const;
  double fraction() const { return bytesFraction(); }
  std::string formattedSpeed() const;
  std::optional<std::string> formattedETA() const;
  std::string formattedProgress() const;

  bool operator==(const Gemma4DownloadProgress&) const = default;
};

class Gemma4DownloadError : public std::exception {
 public:
  enum class Case { noFilesFound, apiFailed, parseError, httpError, networkError, cancelled };

  static Gemma4DownloadError noFilesFound(std::string modelId);
  static Gemma4DownloadError apiFailed(std::string modelId);
  static Gemma4DownloadError parseError(std::string modelId);
  static Gemma4DownloadError httpError(std::string fileName, int status);
  // `underlying` is the failure's own description.
  static Gemma4DownloadError networkError(std::string modelId, std::string underlying);
  static Gemma4DownloadError cancelled(std::string text);

  Case kind() const { return kind_; }
  // The id, file name or free text the case carries.
  const std::string& payload() const { return payload_; }
  int status() const { return status_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Gemma4DownloadError(Case kind, std::string payload, int status, std::string description)
      : kind_(kind), payload_(std::move(payload)), status_(status), description_(std::move(description)) {}

  Case kind_;
  std::string payload_;
  int status_ = 0;
  std::string description_;
};

class ModelStatus {
 public:
  enum class Case { downloading, failed, notDownloaded, downloaded, loading, ready };

  static ModelStatus downloading(Gemma4DownloadProgress progress) { return ModelStatus(std::move(progress)); }
  static ModelStatus failed(Gemma4DownloadError error) { return ModelStatus(std::move(error)); }
  static ModelStatus notDownloaded() { return ModelStatus(Case::notDownloaded); }
  static ModelStatus downloaded() { return ModelStatus(Case::downloaded); }
  static ModelStatus loading() { return ModelStatus(Case::loading); }
  static ModelStatus ready() { return ModelStatus(Case::ready); }

  Case kind() const { return kind_; }
  bool isDownloading() const { return kind_ == Case::downloading; }
  bool isTerminal() const;
  bool isLoaded() const { return kind_ == Case::ready; }
  std::optional<Gemma4DownloadProgress> progress() const;
  const Gemma4DownloadError* error() const { return std::get_if<Gemma4DownloadError>(&payload_); }
  std::string label() const;

 private:
  explicit ModelStatus(Case kind) : kind_(kind) {}
  explicit ModelStatus(Gemma4DownloadProgress progress) : kind_(Case::downloading), payload_(std::move(progress)) {}
  explicit ModelStatus(Gemma4DownloadError error) : kind_(Case::failed), payload_(std::move(error)) {}

  Case kind_;
  std::variant<std::monostate, Gemma4DownloadProgress, Gemma4DownloadError> payload_;
};

}  // namespace tessary::gemma4
