// A change of the panel's session as the rewrite ownership sees it: the
// current owner is dropped at once and its operation cancelled and awaited
// in the background; the ownership is kept alive until that has ended.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/Dictation/RewriteOwnership.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"

namespace tessary {

void transitionRewrite(const std::shared_ptr<dictation::RewriteOwnership>& ownership);

// The panel's session, readable from the threads that claim the ownership.
struct AppDelegate::SessionMirror {
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex);
    return session;
  }
  void set(std::optional<std::string> value) {
    std::lock_guard lock(mutex);
    session = std::move(value);
  }
  mutable std::mutex mutex;
  std::optional<std::string> session;
};

}  // namespace tessary
