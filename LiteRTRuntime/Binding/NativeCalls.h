// Small helpers shared by the binding's sources: turning a status into a
// `LiteRTFailure`, range-checking the 32-bit arguments, and running a cleanup
// on every exit path so a failed call leaks no native object.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "LiteRTRuntime/Binding/LiteRT.h"
#include "LiteRTRuntime/Binding/NativeRuntime.h"

namespace tessary::litert::detail {

// Throws the failure of `call` when `status` is not 0, with the runtime's last
// error message read right away.
inline void check(NativeRuntime& runtime, Status status, const char* call) {
  if (status != 0) throw LiteRTFailure(call, status, runtime.lastErrorMessage());
}

// The runtime takes these values as signed 32-bit integers; a value outside
// that range is refused rather than passed on truncated.
inline std::int32_t checkedInt32(std::int64_t value, const char* call, const char* what) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw LiteRTFailure(
        call, 0, std::string(what) + " " + std::to_string(value) + " is outside the signed 32-bit range");
  }
  return static_cast<std::int32_t>(value);
}

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F action) : action_(std::move(action)) {}
  ~ScopeExit() {
    if (armed_) action_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  void release() { armed_ = false; }

 private:
  F action_;
  bool armed_ = true;
};

}  // namespace tessary::litert::detail
