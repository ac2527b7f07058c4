#include "Capture/MeetingJob/MeetingJobStoreError.h"

#include <utility>

namespace tessary::capture {

namespace {

std::string describe(MeetingJobStoreError::Case kind, const std::string& documentID,
                     const std::string& message) {
  switch (kind) {
    case MeetingJobStoreError::Case::directoryUnavailable:
      return "directoryUnavailable(" + message + ")";
    case MeetingJobStoreError::Case::encodeFailed:
      return "encodeFailed(" + message + ")";
    case MeetingJobStoreError::Case::writeFailed:
      return "writeFailed(" + message + ")";
    case MeetingJobStoreError::Case::unreadable:
      return "unreadable(" + documentID + ", " + message + ")";
    case MeetingJobStoreError::Case::removeFailed:
      return "removeFailed(" + message + ")";
  }
  return {};
}

}  // namespace

MeetingJobStoreError::MeetingJobStoreError(Case kind, std::string documentID, std::string message)
    : kind_(kind),
      documentID_(std::move(documentID)),
      message_(std::move(message)),
      description_(describe(kind_, documentID_, message_)) {}

MeetingJobStoreError MeetingJobStoreError::directoryUnavailable(std::string message) {
  return {Case::directoryUnavailable, {}, std::move(message)};
}

MeetingJobStoreError MeetingJobStoreError::encodeFailed(std::string message) {
  return {Case::encodeFailed, {}, std::move(message)};
}

MeetingJobStoreError MeetingJobStoreError::writeFailed(std::string message) {
  return {Case::writeFailed, {}, std::move(message)};
}

MeetingJobStoreError MeetingJobStoreError::unreadable(std::string documentID, std::string message) {
  return {Case::unreadable, std::move(documentID), std::move(message)};
}

MeetingJobStoreError MeetingJobStoreError::removeFailed(std::string message) {
  return {Case::removeFailed, {}, std::move(message)};
}

}  // namespace tessary::capture
