#include "Transcription/Toolkit/ExclusiveUse.h"

#include <utility>

#include "Core/Runtime/Cancellation.h"

namespace tessary::speechkit {

ExclusiveUse::ExclusiveUse(ExclusiveUse&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}

ExclusiveUse& ExclusiveUse::operator=(ExclusiveUse&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::exchange(other.gate_, nullptr);
  }
  return *this;
}

ExclusiveUse::~ExclusiveUse() {
  release();
}

void ExclusiveUse::release() noexcept {
  if (auto gate = std::exchange(gate_, nullptr)) gate->unlock();
}

ExclusiveUse UseGate::acquire() {
  std::unique_lock lock(mutex_);
  waitCancellable(released_, lock, [&] { return !held_; });
  held_ = true;
  return ExclusiveUse(shared_from_this());
}

bool UseGate::isHeld() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void UseGate::unlock() noexcept {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

}  // namespace tessary::speechkit
