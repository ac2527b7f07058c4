// The failures of the meeting audio recorder and of converting its spool.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tessary::capture {

class RecorderError : public std::exception {
 public:
  enum class Case { couldNotCreateDirectory, couldNotOpenChannel, incompleteSource, nothingRecorded };

  // The session folder could not be created; carries the system's description.
  static RecorderError couldNotCreateDirectory(std::string description);
  // A channel file could not be opened (carries the channel's raw value), or a
  // WAV output could not be set up (carries the destination's file name).
  static RecorderError couldNotOpenChannel(std::string name);
  // A spool file yielded fewer samples than its size promised.
  static RecorderError incompleteSource(std::string channel, std::int64_t wrote, std::int64_t expected);
  // No channel holds a single sample.
  static RecorderError nothingRecorded();

  Case kind() const noexcept { return kind_; }
  // The payload of the first two cases, and the `channel` of incompleteSource.
  const std::string& text() const noexcept { return text_; }
  std::int64_t wrote() const noexcept { return wrote_; }
  std::int64_t expected() const noexcept { return expected_; }

  // The case name with its payload, e.g. couldNotOpenChannel("you") or
  // incompleteSource(channel: "you.f32", wrote: 320, expected: 480).
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const RecorderError& a, const RecorderError& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.wrote_ == b.wrote_ && a.expected_ == b.expected_;
  }

 private:
  RecorderError(Case kind, std::string text, std::int64_t wrote, std::int64_t expected);

  Case kind_;
  std::string text_;
  std::int64_t wrote_ = 0;
  std::int64_t expected_ = 0;
  std::string description_;
};

}  // namespace tessary::capture
