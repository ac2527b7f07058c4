#include "Capture/Spool/RecorderError.h"

#include <utility>

namespace tessary::capture {

namespace {

// A string payload as a quoted literal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out.push_back(c);
    }
  }
  return out + "\"";
}

std::string describe(RecorderError::Case kind, const std::string& text, std::int64_t wrote,
                     std::int64_t expected) {
  switch (kind) {
    case RecorderError::Case::couldNotCreateDirectory:
      return "couldNotCreateDirectory(" + quoted(text) + ")";
    case RecorderError::Case::couldNotOpenChannel:
      return "couldNotOpenChannel(" + quoted(text) + ")";
    case RecorderError::Case::incompleteSource:
      return "incompleteSource(channel: " + quoted(text) + ", wrote: " + std::to_string(wrote) +
             ", expected: " + std::to_string(expected) + ")";
    case RecorderError::Case::nothingRecorded:
      return "nothingRecorded";
  }
  return {};
}

}  // namespace

RecorderError::RecorderError(Case kind, std::string text, std::int64_t wrote, std::int64_t expected)
    : kind_(kind),
      text_(std::move(text)),
      wrote_(wrote),
      expected_(expected),
      description_(describe(kind_, text_, wrote_, expected_)) {}

RecorderError RecorderError::couldNotCreateDirectory(std::string description) {
  return {Case::couldNotCreateDirectory, std::move(description), 0, 0};
}

RecorderError RecorderError::couldNotOpenChannel(std::string name) {
  return {Case::couldNotOpenChannel, std::move(name), 0, 0};
}

RecorderError RecorderError::incompleteSource(std::string channel, std::int64_t wrote,
                                              std::int64_t expected) {
  return {Case::incompleteSource, std::move(channel), wrote, expected};
}

RecorderError RecorderError::nothingRecorded() {
  return {Case::nothingRecorded, {}, 0, 0};
}

}  // namespace tessary::capture
