// printf-style formatting of report lines ("%d", "%.1f", "%6.1f", "%02d",
// "%@" for a text, "%%"). Arguments are given in order; a missing argument
// formats as nothing. A NaN always prints "nan", never "-nan".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tessary::headless {

class FormatArgument {
 public:
  FormatArgument(int value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(long long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(unsigned value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(unsigned long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(unsigned long long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArgument(double value) : value_(value) {}
  FormatArgument(float value) : value_(static_cast<double>(value)) {}
  FormatArgument(std::string_view value) : value_(std::string(value)) {}
  FormatArgument(const std::string& value) : value_(value) {}
  FormatArgument(const char* value) : value_(std::string(value)) {}

  const std::variant<std::int64_t, double, std::string>& value() const { return value_; }

 private:
  std::variant<std::int64_t, double, std::string> value_;
};

std::string formatted(std::string_view format, std::initializer_list<FormatArgument> arguments);

}  // namespace tessary::headless
