// The failure of reading a record from JSON, shaped like Swift's decoding
// errors so that stored forms fail the same way everywhere: a kind, the
// coding path of the value that failed ("kind.summary.category") and a
// readable sentence.
#pragma once

#include <exception>
#include <string>

namespace tessary::json {

class DecodingError : public std::exception {
 public:
  enum class Kind { keyNotFound, typeMismatch, valueNotFound, dataCorrupted };

  DecodingError(Kind kind, std::string codingPath, std::string debugDescription);

  static DecodingError keyNotFound(std::string codingPath, std::string debugDescription) {
    return {Kind::keyNotFound, std::move(codingPath), std::move(debugDescription)};
  }
  static DecodingError typeMismatch(std::string codingPath, std::string debugDescription) {
    return {Kind::typeMismatch, std::move(codingPath), std::move(debugDescription)};
  }
  static DecodingError valueNotFound(std::string codingPath, std::string debugDescription) {
    return {Kind::valueNotFound, std::move(codingPath), std::move(debugDescription)};
  }
  static DecodingError dataCorrupted(std::string codingPath, std::string debugDescription) {
    return {Kind::dataCorrupted, std::move(codingPath), std::move(debugDescription)};
  }

  Kind kind() const noexcept { return kind_; }
  // Dotted path from the decoded root; array elements appear as "[i]". Empty at the root.
  const std::string& codingPath() const noexcept { return codingPath_; }
  // The sentence alone, e.g. "Invalid number of keys found, expected one."
  const std::string& debugDescription() const noexcept { return debugDescription_; }
  // Kind, path and sentence, for logs and user-facing failure texts.
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const DecodingError& a, const DecodingError& b) {
    return a.kind_ == b.kind_ && a.codingPath_ == b.codingPath_ && a.debugDescription_ == b.debugDescription_;
  }

 private:
  Kind kind_;
  std::string codingPath_;
  std::string debugDescription_;
  std::string description_;
};

}  // namespace tessary::json
