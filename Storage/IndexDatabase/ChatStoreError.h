// The error of every chat-store operation. Each case carries one text: a
// thread or message id, or the description of the underlying failure.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tessary::indexdb {

class ChatStoreError : public std::exception {
 public:
  enum class Case { threadMissing, messageMissing, threadExists, unreadable, writeFailed };

  static ChatStoreError threadMissing(std::string threadID) {
    return {Case::threadMissing, std::move(threadID)};
  }
  static ChatStoreError messageMissing(std::string messageID) {
    return {Case::messageMissing, std::move(messageID)};
  }
  static ChatStoreError threadExists(std::string threadID) {
    return {Case::threadExists, std::move(threadID)};
  }
  static ChatStoreError unreadable(std::string description) {
    return {Case::unreadable, std::move(description)};
  }
  static ChatStoreError writeFailed(std::string description) {
    return {Case::writeFailed, std::move(description)};
  }

  Case kind() const noexcept { return case_; }
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  friend bool operator==(const ChatStoreError& a, const ChatStoreError& b) {
    return a.case_ == b.case_ && a.text_ == b.text_;
  }

 private:
  ChatStoreError(Case kind, std::string text) : case_(kind), text_(std::move(text)) {}

  Case case_;
  std::string text_;
};

}  // namespace tessary::indexdb
