// One user at a time for a recogniser that several callers share. A stream
// or a dictation claims the recogniser from its first reset to its last, so
// two callers never feed their audio into the same utterance; a second
// caller waits until the first lets go.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tessary::speechkit {

class UseGate;

// Held while a caller uses the shared recogniser; released when destroyed
// (or with `release()`). Movable, not copyable.
class ExclusiveUse {
 public:
  ExclusiveUse() = default;
  ExclusiveUse(ExclusiveUse&& other) noexcept;
  ExclusiveUse& operator=(ExclusiveUse&& other) noexcept;
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;
  ~ExclusiveUse();

  bool holds() const noexcept { return gate_ != nullptr; }
  void release() noexcept;

 private:
  friend class UseGate;
  explicit ExclusiveUse(std::shared_ptr<UseGate> gate) : gate_(std::move(gate)) {}
  std::shared_ptr<UseGate> gate_;
};

class UseGate : public std::enable_shared_from_this<UseGate> {
 public:
  static std::shared_ptr<UseGate> make() { return std::shared_ptr<UseGate>(new UseGate()); }

  // Waits until nobody holds the gate, then holds it. Throws
  // `TessaryError::cancelled()` when the waiting task is cancelled.
  ExclusiveUse acquire();
  bool isHeld() const;

 private:
  friend class ExclusiveUse;
  UseGate() = default;
  void unlock() noexcept;

  mutable std::mutex mutex_;
  std::condition_variable_any released_;
  bool held_ = false;
};

}  // namespace tessary::speechkit
