// The chat store: threads and their messages. It keeps what it is given and
// guards only that a thread written to exists, that an updated message is in
// that thread, and that a thread created as new does not exist yet.
#include "Core/Json/Coding.h"
#include "Core/Runtime/Clock.h"
#include "Storage/IndexDatabase/ChunkQuerySupport.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

using indexdb::ChatStoreError;

namespace {

constexpr std::string_view kMessageColumns =
    "id, thread_id, role, text, citations_json, created_at, status, degraded, scope_json, failure_reason";

// Listings report every failure, the fault hook's included, as unreadable.
template <class Body>
auto asListing(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    throw ChatStoreError::unreadable(indexdb::currentFailureDescription());
  }
}

// Writes let the store's own refusals through and report anything else as writeFailed.
template <class Body>
auto asWrite(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const ChatStoreError&) {
    throw;
  } catch (...) {
    throw ChatStoreError::writeFailed(indexdb::currentFailureDescription());
  }
}

bool threadExists(sqlite::Connection& db, const std::string& thread) {
  sqlite::Statement statement = db.prepare("SELECT COUNT(*) FROM chat_threads WHERE id = ?");
  statement.bindAll(thread);
  return statement.step() && statement.int64(0).value_or(0) >= 1;
}

void requireThread(sqlite::Connection& db, const std::string& thread) {
  if (!threadExists(db, thread)) throw ChatStoreError::threadMissing(thread);
}

void insertThread(sqlite::Connection& db, const ChatThreadRecord& thread) {
  db.run("INSERT INTO chat_threads(id, title, created_at, updated_at) VALUES(?, ?, ?, ?)", thread.id,
         thread.title, thread.createdAt.unixSeconds(), thread.updatedAt.unixSeconds());
}

void setThreadUpdatedAt(sqlite::Connection& db, const std::string& thread, Date updatedAt) {
  db.run("UPDATE chat_threads SET updated_at = ? WHERE id = ?", updatedAt.unixSeconds(), thread);
}

// Inserts the message, or rewrites the content of the message with that id;
// an existing message keeps its thread, role and creation time.
void storeMessage(sqlite::Connection& db, const ChatRecord& message) {
  db.run(
      "INSERT INTO chat_messages(id, thread_id, role, text, citations_json, created_at, status, degraded, "
      "scope_json, failure_reason) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET text = excluded.text, citations_json = excluded.citations_json, "
      "status = excluded.status, degraded = excluded.degraded, scope_json = excluded.scope_json, "
      "failure_reason = excluded.failure_reason",
      message.id, message.threadID, message.role, message.text, message.citationsJSON,
      message.createdAt.unixSeconds(), rawValue(message.status), message.degraded,
      json::encodeText(message.scope), message.failureReason);
}

ChatMessageStatus readStatus(const std::optional<std::string>& text) {
  if (!text) return ChatMessageStatus::complete;  // rows from before the column existed
  return fromRawValue<ChatMessageStatus>(*text).value_or(ChatMessageStatus::failed);
}

ChatSourceScope readScope(const std::optional<std::string>& text) {
  if (!text) return ChatSourceScope::defaultScope();
  try {
    return json::decodeText<ChatSourceScope>(*text);
  } catch (...) {
    return ChatSourceScope::defaultScope();
  }
}

Date readDate(const sqlite::Statement& statement, int column) {
  return Date::fromUnixSeconds(statement.real(column).value_or(0));
}

// A row without id, role or text cannot become a record; this store never
// writes one, so such a row is left out of the listing.
std::optional<ChatRecord> readMessage(const sqlite::Statement& statement, const std::string& askedThread) {
  auto id = statement.text(0);
  auto role = statement.text(2);
  auto text = statement.text(3);
  if (!id || !role || !text) return std::nullopt;
  return ChatRecord{.id = std::move(*id),
                    .threadID = statement.text(1).value_or(askedThread),
                    .role = std::move(*role),
                    .text = std::move(*text),
                    .citationsJSON = statement.text(4),
                    .createdAt = readDate(statement, 5),
                    .status = readStatus(statement.text(6)),
                    .degraded = statement.int64(7).value_or(0) != 0,
                    .scope = readScope(statement.text(8)),
                    .failureReason = statement.text(9)};
}

}  // namespace

std::vector<ChatThreadRecord> IndexDatabase::chatThreads() {
  return asListing([&] {
    return read("chatThreads", [](sqlite::Connection& db) {
      sqlite::Statement statement =
          db.prepare("SELECT id, title, created_at, updated_at FROM chat_threads ORDER BY updated_at DESC");
      std::vector<ChatThreadRecord> threads;
      while (statement.step()) {
        auto id = statement.text(0);
        auto title = statement.text(1);
        if (!id || !title) continue;  // never written by this store
        threads.push_back(
            {std::move(*id), std::move(*title), readDate(statement, 2), readDate(statement, 3)});
      }
      return threads;
    });
  });
}

std::vector<ChatRecord> IndexDatabase::chatMessages(const std::string& thread) {
  return asListing([&] {
    return read("chatMessages", [&](sqlite::Connection& db) {
      sqlite::Statement statement =
          db.prepare("SELECT " + std::string(kMessageColumns) +
                     " FROM chat_messages WHERE thread_id = ? ORDER BY created_at ASC");
      statement.bindAll(thread);
      std::vector<ChatRecord> messages;
      while (statement.step()) {
        if (auto message = readMessage(statement, thread)) messages.push_back(std::move(*message));
      }
      return messages;
    });
  });
}

void IndexDatabase::createChatThread(const std::string& id, const std::string& title, Date createdAt) {
  asWrite([&] {
    write("createChatThread", [&](sqlite::Connection& db) {
      if (threadExists(db, id)) throw ChatStoreError::threadExists(id);
      insertThread(db, ChatThreadRecord{id, title, createdAt, createdAt});
    });
  });
}

bool IndexDatabase::renameChatThread(const std::string& id, const std::string& title) {
  return asWrite([&] {
    return write("renameChatThread", [&](sqlite::Connection& db) {
      // The thread keeps its place in the list: updated_at is not touched.
      return db.run("UPDATE chat_threads SET title = ? WHERE id = ?", title, id) > 0;
    });
  });
}

void IndexDatabase::appendChatMessage(const ChatRecord& message) {
  asWrite([&] {
    write("appendChatMessage", [&](sqlite::Connection& db) {
      requireThread(db, message.threadID);
      storeMessage(db, message);
      setThreadUpdatedAt(db, message.threadID, message.createdAt);
    });
  });
}

void IndexDatabase::updateChatMessage(const std::string& id, const std::string& thread,
                                      const std::string& text,
                                      const std::optional<std::string>& citationsJSON,
                                      ChatMessageStatus status, bool degraded,
                                      const std::optional<std::string>& failureReason) {
  asWrite([&] {
    write("updateChatMessage", [&](sqlite::Connection& db) {
      requireThread(db, thread);
      const int changed = db.run(
          "UPDATE chat_messages SET text = ?, citations_json = ?, status = ?, degraded = ?, failure_reason = "
          "? "
          "WHERE id = ? AND thread_id = ?",
          text, citationsJSON, rawValue(status), degraded, failureReason, id, thread);
      if (changed == 0) throw ChatStoreError::messageMissing(id);
      setThreadUpdatedAt(db, thread, Clock::current()->wallNow());
    });
  });
}

bool IndexDatabase::beginChatTurn(const ChatThreadRecord& thread, bool createThread,
                                  const ChatRecord& question, const ChatRecord& pendingAnswer) {
  return asWrite([&] {
    return write("beginChatTurn", [&](sqlite::Connection& db) {
      if (createThread) {
        if (threadExists(db, thread.id)) throw ChatStoreError::threadExists(thread.id);
        insertThread(db, thread);
      } else {
        requireThread(db, thread.id);
      }
      sqlite::Statement count = db.prepare("SELECT COUNT(*) FROM chat_messages WHERE thread_id = ?");
      count.bindAll(thread.id);
      const std::int64_t earlierMessages = count.step() ? count.int64(0).value_or(0) : 0;
      storeMessage(db, question);
      storeMessage(db, pendingAnswer);
      setThreadUpdatedAt(db, thread.id, pendingAnswer.createdAt);
      return earlierMessages == 0;
    });
  });
}

void IndexDatabase::writeChatExchange(const ChatThreadRecord& thread, bool createThread,
                                      const ChatRecord& question, const ChatRecord& answer) {
  asWrite([&] {
    write("writeChatExchange", [&](sqlite::Connection& db) {
      if (createThread) {
        // An existing thread is reused: only its updated_at moves.
        db.run(
            "INSERT INTO chat_threads(id, title, created_at, updated_at) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET updated_at = excluded.updated_at",
            thread.id, thread.title, thread.createdAt.unixSeconds(), thread.updatedAt.unixSeconds());
      } else {
        requireThread(db, thread.id);
      }
      storeMessage(db, question);
      storeMessage(db, answer);
      setThreadUpdatedAt(db, thread.id, answer.createdAt);
    });
  });
}

bool IndexDatabase::deleteChatThread(const std::string& id) {
  return asWrite([&] {
    return write("deleteChatThread", [&](sqlite::Connection& db) {
      db.run("DELETE FROM chat_messages WHERE thread_id = ?", id);
      return db.run("DELETE FROM chat_threads WHERE id = ?", id) > 0;
    });
  });
}

}  // namespace tessary
