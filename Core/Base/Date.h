// A point in time as seconds, with fraction, since 2001-01-01T00:00:00Z (the
// reference date of stored JSON). SQL columns use seconds since 1970; convert
// with `fromUnixSeconds` / `unixSeconds`.
#pragma once

#include <chrono>
#include <compare>

namespace tessary {

struct Date {
  // Seconds between 1970-01-01T00:00:00Z and 2001-01-01T00:00:00Z.
  static constexpr double kReferenceToUnix = 978307200.0;

  double sinceReference = 0;

  static constexpr Date fromReferenceSeconds(double s) { return Date{s}; }
  static constexpr Date fromUnixSeconds(double s) { return Date{s - kReferenceToUnix}; }
  static Date fromSystemClock(std::chrono::system_clock::time_point t) {
    return fromUnixSeconds(std::chrono::duration<double>(t.time_since_epoch()).count());
  }

  constexpr double unixSeconds() const { return sinceReference + kReferenceToUnix; }
  std::chrono::system_clock::time_point toSystemClock() const {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(unixSeconds())));
  }

  constexpr Date adding(double seconds) const { return Date{sinceReference + seconds}; }
  constexpr double secondsSince(Date other) const { return sinceReference - other.sinceReference; }

  friend constexpr bool operator==(Date a, Date b) = default;
  friend constexpr auto operator<=>(Date a, Date b) = default;
};

}  // namespace tessary
