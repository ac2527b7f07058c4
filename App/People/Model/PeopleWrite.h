// (Header only: the calendar area shares it.)
// The outcome of a write to people, their side stores or the calendar
// settings: refused (nothing changed), partial (part was saved; the sentence
// says which) or saved. Screens show the sentence unchanged.
#pragma once

#include <optional>
#include <string>

namespace tessary::app {

struct PeopleWrite {
  enum class Kind { refused, partial, saved };
  Kind kind = Kind::saved;
  std::string sentence;

  static PeopleWrite refused(std::string reason) { return {Kind::refused, std::move(reason)}; }
  static PeopleWrite partial(std::string reason) { return {Kind::partial, std::move(reason)}; }
  static PeopleWrite saved() { return {Kind::saved, {}}; }

  std::optional<std::string> reason() const {
    if (kind == Kind::saved) return std::nullopt;
    return sentence;
  }
  bool isRefusal() const { return kind == Kind::refused; }
  friend bool operator==(const PeopleWrite&, const PeopleWrite&) = default;
};

}  // namespace tessary::app
