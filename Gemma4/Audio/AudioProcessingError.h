// The audio processor's own errors; their descriptions are the French texts
// the transcription path shows.
#pragma once

#include <exception>
#include <string>

namespace tessary::gemma4 {

class AudioProcessingError : public std::exception {
 public:
  enum class Case { invalidAudio, formatError, bufferError, conversionError };

  static AudioProcessingError invalidAudio(std::string detail) {
    return {Case::invalidAudio, std::move(detail)};
  }
  static AudioProcessingError formatError() { return {Case::formatError, {}}; }
  static AudioProcessingError bufferError() { return {Case::bufferError, {}}; }
  static AudioProcessingError conversionError() { return {Case::conversionError, {}}; }

  Case kind() const noexcept { return kind_; }
  // The payload of `invalidAudio`; empty otherwise.
  const std::string& detail() const noexcept { return detail_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  AudioProcessingError(Case kind, std::string detail)
      : kind_(kind), detail_(std::move(detail)), description_(describe(kind_, detail_)) {}

  static std::string describe(Case kind, const std::string& detail) {
    switch (kind) {
      case Case::invalidAudio:
        return "Audio invalide: " + detail;
      case Case::formatError:
        return "Format audio non supporte";
      case Case::bufferError:
        return "Erreur de buffer audio";
      case Case::conversionError:
        return "Erreur de conversion audio";
    }
    return {};
  }

  Case kind_;
  std::string detail_;
  std::string description_;
};

}  // namespace tessary::gemma4
