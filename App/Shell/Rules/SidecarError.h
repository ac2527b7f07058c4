// The error of the library's JSON side files. A side file that cannot be read
// is never overwritten: its store refuses to write and says nothing changed.
// `name` is the store's label, a lower-case phrase naming the data for the
// user ("renamed titles", "vocabulary", …).
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tessary {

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
  const std::string& errorDescription() const noexcept { return text_; }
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
        text_ = "Your " + name_ + " couldn’t be read, so nothing was changed — the existing file was left alone.";
        break;
    }
  }

  Case case_;
  std::string name_;
  std::string reason_;
  std::string text_;
};

}  // namespace tessary
