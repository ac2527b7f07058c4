// Why a hub download failed. The description is a whole sentence naming the
// file and the cause; it never carries credentials or request headers.
#pragma once

#include <exception>
#include <string>

namespace tessary::inference {

class HubError : public std::exception {
 public:
  enum class Kind {
    invalidRepositoryID,  // not "owner/name"
    notPinned,            // no pin names this repository, revision or file
    notInCache,           // local files only, and the cache lacks them
    network,              // the transfer broke off or could not start
    http,                 // the hub answered with an error status
    sizeMismatch,         // the hub's size differs from the pinned size
    hashMismatch,         // the bytes do not have the SHA-256 the hub reported
    fileSystem,           // the cache could not be written
    busy,                 // another process is downloading the same file
  };

  HubError(Kind kind, std::string description) : kind_(kind), description_(std::move(description)) {}

  Kind kind() const noexcept { return kind_; }
  // The HTTP status of an `http` failure; 0 otherwise.
  long status() const noexcept { return status_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  static HubError httpStatus(long status, std::string description) {
    HubError error(Kind::http, std::move(description));
    error.status_ = status;
    return error;
  }

 private:
  Kind kind_;
  long status_ = 0;
  std::string description_;
};

}  // namespace tessary::inference
