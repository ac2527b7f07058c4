// The chat over the library: threads of question and answer records in the
// index database, and the grounded, streamed answer of one turn.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "App/Memory/AskCitation.h"
#include "App/Memory/Asking.h"
#include "Core/Domain/ChatRecords.h"

namespace tessary::chat {

using memory::AskCitation;

struct ChatThread {
  std::string id;
  std::string title;
  Date createdAt;
  Date updatedAt;
  bool operator==(const ChatThread&) const = default;
};

struct ChatMessage {
  std::string id;
  std::string threadID;
  std::string role;
  std::string text;
  std::vector<AskCitation> citations;
  Date createdAt;
  bool degraded = false;
  ChatMessageStatus status = ChatMessageStatus::pending;
  ChatSourceScope scope;
  std::optional<std::string> failureReason;
  bool citationsUnavailable = false;
  bool operator==(const ChatMessage&) const = default;
};

struct ChatRun {
  std::string id;
  std::string threadID;
  std::string userMessageID;
  std::string assistantMessageID;
  std::string question;
  ChatSourceScope scope;
  bool isFirstInThread = false;
  bool operator==(const ChatRun&) const = default;
};

struct Completed {
  std::string text;
  std::vector<AskCitation> citations;
  bool degraded = false;
  std::vector<AskCitation> offered;
  bool operator==(const Completed&) const = default;
};
struct NoAnswer {
  std::string text;
  bool operator==(const NoAnswer&) const = default;
};
struct Stopped {
  std::string text;
  bool operator==(const Stopped&) const = default;
};
struct Failed {
  std::string reason;
  bool operator==(const Failed&) const = default;
};
using ChatTurnOutcome = std::variant<Completed, NoAnswer, Stopped, Failed>;

// All data was deleted after the answer was given.
class HandoffAfterErase : public std::runtime_error {
 public:
  HandoffAfterErase();
};

// What the chat works with.
struct ChatSources {
  memory::AskSources ask;
  std::function<std::int64_t()> erasure;  // the library's erase generation
};

using OnChunk = std::function<void(const std::string& piece)>;

class ChatEngine {
 public:
  explicit ChatEngine(ChatSources sources) : sources_(std::move(sources)) {}

  std::vector<ChatThread> threads();
  std::vector<ChatMessage> messages(const std::string& thread);
  // Stores the question and a pending answer in one write.
  ChatRun startRun(const ChatThread& thread, bool createThread, const std::string& question, ChatSourceScope scope);
  // The one update that records how the turn ended, on a thread of its own so
  // a stop never cancels it. A sentence for the user when it could not be stored.
  std::optional<std::string> recordOutcome(const ChatTurnOutcome& outcome, const ChatRun& run);
  std::optional<std::string> titleThread(const std::string& thread, const std::string& firstQuestion);
  bool deleteThread(const std::string& thread);
  // Stores a recall answer as one finished exchange; `HandoffAfterErase` when
  // an erase overtook it.
  void carryOver(const std::string& question, const std::string& answer, const std::vector<AskCitation>& citations,
                 bool degraded, std::optional<std::int64_t> erasure, const ChatThread& thread, bool createThread);

  // Throws `TessaryError::cancelled()` on a stop and the stages' errors.
  ChatTurnOutcome answer(const ChatRun& run, std::string& partial, const OnChunk& onChunk);
  // Never throws.
  std::pair<ChatTurnOutcome, std::optional<std::string>> runTurn(const ChatRun& run, const OnChunk& onChunk);
  ChatTurnOutcome ask(const ChatThread& thread, bool createThread, const std::string& question, ChatSourceScope scope,
                      const OnChunk& onChunk);
  std::string rewriteQuery(const std::string& question, const std::vector<ChatMessage>& history);

  static std::string threadTitle(const std::string& firstQuestion);
  static std::optional<std::string> citationsJSON(const std::vector<AskCitation>& citations);
  static std::string failureText(const std::exception& error);

 private:
  ChatSources sources_;
};

}  // namespace tessary::chat
