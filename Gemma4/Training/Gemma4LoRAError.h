// The error of adapter work, with the descriptions tools show.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace tessary::gemma4 {

class Gemma4LoRAError : public std::exception {
 public:
  enum class Case { trainingFailed, adapterNotFound, incompatibleModel };

  static Gemma4LoRAError trainingFailed(const std::string& message);
  static Gemma4LoRAError adapterNotFound(const std::filesystem::path& location);
  static Gemma4LoRAError incompatibleModel();

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Gemma4LoRAError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

// A path as a file URL's percent-encoded path: bytes outside the URL path's
// allowed set (letters, digits, "-._~!$&'()*+,;=:@/") become %XX.
std::string percentEncodedPath(const std::filesystem::path& path);

}  // namespace tessary::gemma4
