// The error shared by the library modules and the application for failures
// that need no error enumeration of their own. Its description is the
// sentence that reaches a log line or the user.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tessary {

class TessaryError : public std::exception {
 public:
  enum class Case { notImplemented, invalidInput, notFound, unsupported, cancelled };

  static TessaryError notImplemented(std::string message) { return {Case::notImplemented, std::move(message)}; }
  static TessaryError invalidInput(std::string message) { return {Case::invalidInput, std::move(message)}; }
  static TessaryError notFound(std::string message) { return {Case::notFound, std::move(message)}; }
  static TessaryError unsupported(std::string message) { return {Case::unsupported, std::move(message)}; }
  static TessaryError cancelled() { return {Case::cancelled, {}}; }

  Case kind() const noexcept { return kind_; }
  // The payload; empty for `cancelled`.
  const std::string& message() const noexcept { return message_; }
  bool isCancelled() const noexcept { return kind_ == Case::cancelled; }

  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const TessaryError& a, const TessaryError& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_;
  }

 private:
  TessaryError(Case kind, std::string message)
      : kind_(kind), message_(std::move(message)), description_(prefix(kind) + message_) {}

  static std::string prefix(Case kind) {
    switch (kind) {
      case Case::notImplemented: return "Not implemented: ";
      case Case::invalidInput: return "Invalid input: ";
      case Case::notFound: return "Not found: ";
      case Case::unsupported: return "Unsupported: ";
      case Case::cancelled: return "Cancelled";
    }
    return {};
  }

  Case kind_;
  std::string message_;
  std::string description_;
};

}  // namespace tessary
