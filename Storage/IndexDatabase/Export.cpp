// The data export's one consistent read. Every row stored as JSON must
// decode, or the whole read fails: an export never silently drops rows.
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

template <class Record>
std::vector<Record> decodeAll(sqlite::Connection& db, const char* sql) {
  sqlite::Statement statement = db.prepare(sql);
  std::vector<Record> records;
  while (statement.step()) records.push_back(json::decodeText<Record>(statement.text(0).value_or("")));
  return records;
}

// Rows (document_id, json) grouped under their document_id column.
template <class Record>
std::map<std::string, std::vector<Record>> decodeGrouped(sqlite::Statement& statement) {
  std::map<std::string, std::vector<Record>> grouped;
  while (statement.step()) {
    grouped[statement.text(0).value_or("")].push_back(
        json::decodeText<Record>(statement.text(1).value_or("")));
  }
  return grouped;
}

ChatMessageStatus statusFromColumn(const std::optional<std::string>& text) {
  if (!text) return ChatMessageStatus::complete;
  return fromRawValue<ChatMessageStatus>(*text).value_or(ChatMessageStatus::failed);
}

ChatSourceScope scopeFromColumn(const std::optional<std::string>& text) {
  if (!text) return ChatSourceScope::defaultScope();
  try {
    return json::decodeText<ChatSourceScope>(*text);
  } catch (const json::DecodingError&) {
    return ChatSourceScope::defaultScope();
  }
}

}  // namespace

IndexDatabase::ExportContent IndexDatabase::exportContent(bool transcripts, bool outputs, bool memory,
                                                          const std::optional<std::string>& documentID) {
  return read("exportContent", [&](sqlite::Connection& db) {
    ExportContent content;
    {
      sqlite::Statement statement =
          documentID ? db.prepare("SELECT json FROM documents WHERE id = ? ORDER BY created_at DESC, id ASC")
                     : db.prepare("SELECT json FROM documents ORDER BY created_at DESC, id ASC");
      if (documentID) statement.bind(1, *documentID);
      while (statement.step())
        content.documents.push_back(json::decodeText<Document>(statement.text(0).value_or("")));
    }
    if (transcripts) {
      sqlite::Statement statement =
          documentID ? db.prepare(
                           "SELECT document_id, json FROM segments WHERE document_id = ? "
                           "ORDER BY document_id, idx, id")
                     : db.prepare("SELECT document_id, json FROM segments ORDER BY document_id, idx, id");
      if (documentID) statement.bind(1, *documentID);
      content.segments = decodeGrouped<Segment>(statement);
    }
    if (outputs) {
      sqlite::Statement statement =
          documentID
              ? db.prepare(
                    "SELECT document_id, json FROM outputs WHERE document_id = ? "
                    "ORDER BY document_id, created_at, id")
              : db.prepare("SELECT document_id, json FROM outputs ORDER BY document_id, created_at, id");
      if (documentID) statement.bind(1, *documentID);
      content.outputs = decodeGrouped<Output>(statement);
    }
    if (!memory) return content;

    {
      sqlite::Statement statement =
          db.prepare("SELECT id, title, created_at, updated_at FROM chat_threads ORDER BY created_at, id");
      while (statement.step()) {
        content.threads.push_back(ChatThreadRecord{
            .id = statement.text(0).value_or(""),
            .title = statement.text(1).value_or(""),
            .createdAt = Date::fromUnixSeconds(statement.real(2).value_or(0)),
            .updatedAt = Date::fromUnixSeconds(statement.real(3).value_or(0)),
        });
      }
    }
    {
      sqlite::Statement statement = db.prepare(
          "SELECT id, thread_id, role, text, citations_json, created_at, status, degraded, scope_json, "
          "failure_reason FROM chat_messages ORDER BY thread_id, created_at, id");
      while (statement.step()) {
        ChatRecord record{
            .id = statement.text(0).value_or(""),
            .threadID = statement.text(1).value_or(""),
            .role = statement.text(2).value_or(""),
            .text = statement.text(3).value_or(""),
            .citationsJSON = statement.text(4),
            .createdAt = Date::fromUnixSeconds(statement.real(5).value_or(0)),
            .status = statusFromColumn(statement.text(6)),
            .degraded = statement.int64(7).value_or(0) != 0,
            .scope = scopeFromColumn(statement.text(8)),
            .failureReason = statement.text(9),
        };
        content.messages[record.threadID].push_back(std::move(record));
      }
    }
    content.nodes = decodeAll<Node>(db, "SELECT json FROM nodes ORDER BY id");
    content.edges = decodeAll<Edge>(db, "SELECT json FROM edges ORDER BY id");
    content.provenance = decodeAll<Provenance>(db, "SELECT json FROM provenance ORDER BY id");
    return content;
  });
}

}  // namespace tessary
