// The error of a JSON side file of the library (here: the enrolled voices).
// Its user texts name the store by the label it was read under.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tessary::speakers {

class SidecarError : public std::exception {
 public:
  enum class Case { unreadable, unwritable, wouldOverwriteUnreadable };

  static SidecarError unreadable(std::string name) { return {Case::unreadable, std::move(name), {}}; }
  static SidecarError unwritable(std::string name, std::string reason) {
    return {Case::unwritable, std::move(name), std::move(reason)};
  }
  static SidecarError wouldOverwriteUnreadable(std::string name) {
    return {Case::wouldOverwriteUnreadable, std::move(name), {}};
  }

  Case kind() const noexcept { return case_; }
  const std::string& name() const noexcept { return name_; }
  const std::string& reason() const noexcept { return reason_; }

  // The sentence for the user.
  const std::string& userText() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  friend bool operator==(const SidecarError& a, const SidecarError& b) {
    return a.case_ == b.case_ && a.name_ == b.name_ && a.reason_ == b.reason_;
  }

 private:
  SidecarError(Case kind, std::string name, std::string reason)
      : case_(kind), name_(std::move(name)), reason_(std::move(reason)) {
    switch (case_) {
      case Case::unreadable:
        text_ = "Your " + name_ + " couldn’t be read.";
        break;
      case Case::unwritable:
        text_ = "Your " + name_ + " couldn’t be saved: " + reason_;
        break;
      case Case::wouldOverwriteUnreadable:
        text_ = "Your " + name_ + " couldn’t be read, so they were left as they are and nothing was saved.";
        break;
    }
  }

  Case case_;
  std::string name_;
  std::string reason_;
  std::string text_;
};

}  // namespace tessary::speakers
