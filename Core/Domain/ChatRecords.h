// Threads and messages of the chat over the library, as the chat store keeps
// them column by column.
#pragma once

#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary {

enum class ChatMessageStatus { pending, answering, complete, stopped, failed };

constexpr RawValueTable<ChatMessageStatus, 5> rawValueTable(ChatMessageStatus) {
  return {"ChatMessageStatus",
          {{{ChatMessageStatus::pending, "pending"},
            {ChatMessageStatus::answering, "answering"},
            {ChatMessageStatus::complete, "complete"},
            {ChatMessageStatus::stopped, "stopped"},
            {ChatMessageStatus::failed, "failed"}}},
          /*caseIterable=*/true};
}

constexpr bool wasInFlight(ChatMessageStatus status) {
  return status == ChatMessageStatus::pending || status == ChatMessageStatus::answering;
}
constexpr bool isComplete(ChatMessageStatus status) {
  return status == ChatMessageStatus::complete;
}
// Anything not complete may be asked again, including an answer still in flight.
constexpr bool isRetryable(ChatMessageStatus status) {
  return status != ChatMessageStatus::complete;
}

// Which part of the library an answer may draw on.
struct ChatSourceScope {
  bool includesDictations = false;

  static constexpr ChatSourceScope defaultScope() { return ChatSourceScope{false}; }
  static constexpr ChatSourceScope withDictations() { return ChatSourceScope{true}; }

  // Shown to the user.
  std::string label() const {
    return includesDictations ? "Meetings, transcripts & dictations" : "Meetings & transcripts";
  }

  bool operator==(const ChatSourceScope&) const = default;

  json::Json toJson() const;
  static ChatSourceScope fromJson(const json::Decoder& decoder);
};

struct ChatThreadRecord {
  std::string id;
  std::string title;
  Date createdAt;
  Date updatedAt;

  bool operator==(const ChatThreadRecord&) const = default;
};

struct ChatRecord {
  std::string id;
  std::string threadID;
  std::string role;  // "user" or "assistant"
  std::string text;
  std::optional<std::string> citationsJSON{};
  Date createdAt;
  ChatMessageStatus status = ChatMessageStatus::pending;
  bool degraded = false;  // sources were not checked for relevance
  ChatSourceScope scope{};
  std::optional<std::string> failureReason{};

  bool operator==(const ChatRecord&) const = default;
};

}  // namespace tessary
