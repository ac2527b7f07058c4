#include <utility>

#include "LiteRTRuntime/Binding/LiteRT.h"
#include "LiteRTRuntime/Binding/NativeCalls.h"

namespace tessary::litert {

using detail::check;
using detail::ScopeExit;

LiteRTSession::LiteRTSession(std::shared_ptr<LiteRTEngine> engine, Handle handle)
    : engine_(std::move(engine)), handle_(handle) {}

LiteRTSession::~LiteRTSession() {
  if (!closed_) engine_->runtime().sessionDelete(handle_);
}

void LiteRTSession::prefill(const std::string& text) {
  {
    std::lock_guard guard(lock_);
    if (closed_) throw LiteRTFailure("session_run_prefill", 0, "session closed");
  }
  NativeRuntime& native = engine_->runtime();
  // The runtime reads the bytes during the prefill only; this copy outlives it.
  const std::string bytes = text;
  Handle input = 0;
  check(native, native.inputDataCreate(0, bytes.data(), bytes.size(), &input), "input_data_create");
  ScopeExit cleanup([&] { native.inputDataDelete(input); });
  check(native, native.sessionRunPrefill(handle_, &input, 1), "session_run_prefill");
}

std::shared_ptr<LiteRTSession> LiteRTSession::clone() {
  {
    std::lock_guard guard(lock_);
    if (closed_) throw LiteRTFailure("session_clone", 0, "session closed");
  }
  NativeRuntime& native = engine_->runtime();
  Handle copy = 0;
  check(native, native.sessionClone(handle_, &copy), "session_clone");
  if (copy == 0) throw LiteRTFailure("session_clone", 0, "no clone");
  ScopeExit dropCopy([&] { native.sessionDelete(copy); });
  auto made = std::shared_ptr<LiteRTSession>(new LiteRTSession(engine_, copy));
  dropCopy.release();
  return made;
}

// A closed session's handle is gone, so checkpoints refuse it like prefill.
void LiteRTSession::saveCheckpoint(const std::string& name) {
  {
    std::lock_guard guard(lock_);
    if (closed_) throw LiteRTFailure("session_save_checkpoint", 0, "session closed");
  }
  NativeRuntime& native = engine_->runtime();
  check(native, native.sessionSaveCheckpoint(handle_, name), "session_save_checkpoint");
}

void LiteRTSession::rewind(const std::string& name) {
  {
    std::lock_guard guard(lock_);
    if (closed_) throw LiteRTFailure("session_rewind_to_checkpoint", 0, "session closed");
  }
  NativeRuntime& native = engine_->runtime();
  check(native, native.sessionRewindToCheckpoint(handle_, name), "session_rewind_to_checkpoint");
}

void LiteRTSession::cancel() {
  // The lock is held across the runtime call so that a close on another
  // thread cannot delete the handle between the check and the call.
  std::lock_guard guard(lock_);
  if (cancelled_) return;
  cancelled_ = true;
  if (!closed_) engine_->runtime().sessionCancelProcess(handle_);
}

void LiteRTSession::close() {
  // Deleting under the lock keeps a concurrent cancel from reaching a deleted handle.
  std::lock_guard guard(lock_);
  if (closed_) return;
  closed_ = true;
  engine_->runtime().sessionDelete(handle_);
}

}  // namespace tessary::litert
