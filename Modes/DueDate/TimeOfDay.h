// The time of day named in a due phrase ("noon", "3pm", "3:30 p.m.", "13:30").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::due_date {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// First match wins: the word noon, then the 12-hour form, then the 24-hour
// form. A 12-hour time out of range means no time at all.
std::optional<TimeOfDay> readTimeOfDay(std::string_view lowered);

// The value of a run of decimal digits in any script; nothing on overflow.
std::optional<std::int64_t> digitsValue(std::string_view digits);

// "(?<![a-z])" + the literal words + "(?![a-z])": a whole word or phrase.
std::string wholeWordPattern(std::string_view words);

}  // namespace tessary::due_date
