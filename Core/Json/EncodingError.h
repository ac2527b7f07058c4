// The failure of writing a value as JSON. Only values JSON cannot hold fail
// (a non-finite number, text that is not UTF-8): writing them would store a
// record that can no longer be read back.
#pragma once

#include <stdexcept>
#include <string>

namespace tessary::json {

class EncodingError : public std::runtime_error {
 public:
  explicit EncodingError(const std::string& description) : std::runtime_error(description) {}
  const char* description() const noexcept { return what(); }
};

}  // namespace tessary::json
