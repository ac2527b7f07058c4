#include "App/Chat/ChatTransitions.h"

#include <algorithm>
#include <array>

#include "Core/Domain/UUIDText.h"

namespace tessary::chat {
namespace {

constexpr std::array<std::pair<ChatTransitions::Kind, const char*>, 6> kCaptions{{
    {ChatTransitions::Kind::send, "Sending"},
    {ChatTransitions::Kind::newChat, "Starting a new chat"},
    {ChatTransitions::Kind::select, "Opening a conversation"},
    {ChatTransitions::Kind::remove, "Deleting"},
    {ChatTransitions::Kind::stop, "Stopping"},
    {ChatTransitions::Kind::handoff, "Carrying an answer over"},
}};

}  // namespace

std::string ChatTransitions::caption(Kind kind) {
  for (const auto& [k, c] : kCaptions)
    if (k == kind) return c;
  return {};
}

std::optional<ChatTransitions::Kind> ChatTransitions::kindFromCaption(const std::string& caption) {
  for (const auto& [k, c] : kCaptions)
    if (caption == c) return k;
  return std::nullopt;
}

bool ChatTransitions::isBusy() const {
  std::lock_guard lock(mutex_);
  return held_.has_value();
}

ChatTransitions::Token ChatTransitions::claimLocked(Kind kind) {
  held_ = Token{newUUIDText(), kind};
  return *held_;
}

std::optional<ChatTransitions::Token> ChatTransitions::tryClaim(Kind kind) {
  std::lock_guard lock(mutex_);
  if (held_) return std::nullopt;
  return claimLocked(kind);
}

ChatTransitions::Token ChatTransitions::claimWaiting(Kind kind) {
  std::unique_lock lock(mutex_);
  if (!held_) return claimLocked(kind);
  const auto ticket = nextTicket_++;
  waiting_.push_back(ticket);
  // Served in order: only the oldest waiter may take a free slot.
  changed_.wait(lock, [&] { return !held_ && waiting_.front() == ticket; });
  waiting_.pop_front();
  auto token = claimLocked(kind);
  changed_.notify_all();
  return token;
}

void ChatTransitions::release(const Token& token) {
  {
    std::lock_guard lock(mutex_);
    if (!held_ || held_->id != token.id) return;
    held_.reset();
  }
  changed_.notify_all();
}

bool ChatTransitions::holds(const Token& token) const {
  std::lock_guard lock(mutex_);
  return held_ && held_->id == token.id;
}

std::optional<std::string> ChatTransitions::busyMessage() const {
  std::lock_guard lock(mutex_);
  if (!held_) return std::nullopt;
  return caption(held_->kind) + " is still finishing. Try again in a moment.";
}

}  // namespace tessary::chat
