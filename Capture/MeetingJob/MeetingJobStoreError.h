// The failures of the meeting job store. Each carries a message made of the
// path the step worked on, ": ", and the system's description of what stopped it.
#pragma once

#include <exception>
#include <string>

namespace tessary::capture {

class MeetingJobStoreError : public std::exception {
 public:
  enum class Case { directoryUnavailable, encodeFailed, writeFailed, unreadable, removeFailed };

  // The journal folder cannot be created or listed.
  static MeetingJobStoreError directoryUnavailable(std::string message);
  static MeetingJobStoreError encodeFailed(std::string message);
  // Writing or flushing the job file or its folder failed.
  static MeetingJobStoreError writeFailed(std::string message);
  // The job file exists but cannot be read or decoded.
  static MeetingJobStoreError unreadable(std::string documentID, std::string message);
  static MeetingJobStoreError removeFailed(std::string message);

  Case kind() const noexcept { return kind_; }
  // Only for `unreadable`.
  const std::string& documentID() const noexcept { return documentID_; }
  const std::string& message() const noexcept { return message_; }

  // The case and its payload, for logs.
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const MeetingJobStoreError& a, const MeetingJobStoreError& b) {
    return a.kind_ == b.kind_ && a.documentID_ == b.documentID_ && a.message_ == b.message_;
  }

 private:
  MeetingJobStoreError(Case kind, std::string documentID, std::string message);

  Case kind_;
  std::string documentID_;
  std::string message_;
  std::string description_;
};

}  // namespace tessary::capture
