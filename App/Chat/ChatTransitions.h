// One chat-screen transition at a time (sending, a new chat, opening,
// deleting, stopping, carrying an answer over). Others wait in order or are
// refused with a sentence naming what still runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace tessary::chat {

class ChatTransitions {
 public:
  enum class Kind { send, newChat, select, remove, stop, handoff };

  struct Token {
    std::string id;
    Kind kind;
    bool operator==(const Token&) const = default;
  };

  static std::string caption(Kind kind);
  static std::optional<Kind> kindFromCaption(const std::string& caption);

  bool isBusy() const;
  std::optional<Token> tryClaim(Kind kind);
  // Waits, first come first served, until the slot is this caller's.
  Token claimWaiting(Kind kind);
  // Ends the held transition; any other token is ignored.
  void release(const Token& token);
  bool holds(const Token& token) const;
  std::optional<std::string> busyMessage() const;

 private:
  Token claimLocked(Kind kind);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Token> held_;
  std::deque<std::uint64_t> waiting_;  // tickets, oldest first
  std::uint64_t nextTicket_ = 0;
};

}  // namespace tessary::chat
