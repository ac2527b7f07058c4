// What rolling dictation reports to its owner while it runs, so that text can
// be typed while the user is still speaking.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Transcription/Rolling/RollingWord.h"

namespace tessary {

struct RollingEvent {
  // After every audio chunk: the live recogniser's whole current word list.
  struct Live {
    std::vector<RollingWord> words;
    bool operator==(const Live&) const = default;
  };
  // A run of sentences was locked; `index` counts locked parts from 0.
  struct Locked {
    int index = 0;
    std::string raw;
    double start = 0;  // the first word's start
    double end = 0;    // the last word's end
    bool operator==(const Locked&) const = default;
  };
  // Cleanup of locked part `index` finished (the raw text when it failed).
  struct Cleaned {
    int index = 0;
    std::string text;
    bool operator==(const Cleaned&) const = default;
  };
  // At release: the text after the last locked word and its first word's
  // start (the end of the audio when the tail is empty).
  struct Tail {
    std::string raw;
    double start = 0;
    bool operator==(const Tail&) const = default;
  };
  // At release, always the last event: the cleaned tail ("" for no tail).
  struct TailCleaned {
    std::string text;
    bool operator==(const TailCleaned&) const = default;
  };

  std::variant<Live, Locked, Cleaned, Tail, TailCleaned> value;

  static RollingEvent live(std::vector<RollingWord> words) { return {Live{std::move(words)}}; }
  static RollingEvent locked(int index, std::string raw, double start, double end) {
    return {Locked{index, std::move(raw), start, end}};
  }
  static RollingEvent cleaned(int index, std::string text) { return {Cleaned{index, std::move(text)}}; }
  static RollingEvent tail(std::string raw, double start) { return {Tail{std::move(raw), start}}; }
  static RollingEvent tailCleaned(std::string text) { return {TailCleaned{std::move(text)}}; }

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  bool operator==(const RollingEvent&) const = default;
};

}  // namespace tessary
