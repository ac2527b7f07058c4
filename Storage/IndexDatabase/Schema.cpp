// The index schema. There is no version number: every opening runs the
// idempotent creation batch and then adds, table by table, the columns that
// older files lack. Changes are only ever additions.
#include <set>
#include <string>
#include <string_view>

#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

constexpr const char* kCreationBatch = R"sql(
CREATE TABLE IF NOT EXISTS documents(
  id TEXT PRIMARY KEY,
  json TEXT NOT NULL,
  created_at DOUBLE,
  updated_at DOUBLE
);
CREATE TABLE IF NOT EXISTS segments(
  id TEXT PRIMARY KEY,
  document_id TEXT,
  idx INTEGER,
  speaker TEXT,
  ts_start DOUBLE,
  ts_end DOUBLE,
  text TEXT,
  json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS seg_doc ON segments(document_id, idx);
CREATE VIRTUAL TABLE IF NOT EXISTS fts_segments USING fts5(segment_id UNINDEXED, text);
CREATE TABLE IF NOT EXISTS vectors(
  segment_id TEXT PRIMARY KEY,
  embedding BLOB
);
CREATE TABLE IF NOT EXISTS outputs(
  id TEXT PRIMARY KEY,
  document_id TEXT,
  json TEXT NOT NULL,
  created_at DOUBLE
);
CREATE TABLE IF NOT EXISTS nodes(id TEXT PRIMARY KEY, type TEXT, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS edges(id TEXT PRIMARY KEY, src TEXT, dst TEXT, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS provenance(id TEXT PRIMARY KEY, segment_id TEXT, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS turns(
  id TEXT PRIMARY KEY,
  document_id TEXT,
  idx INTEGER,
  speaker TEXT,
  ts_start DOUBLE,
  ts_end DOUBLE,
  text TEXT NOT NULL,
  context_text TEXT NOT NULL,
  embedding BLOB,
  emb_ver TEXT,
  built_generation INTEGER NOT NULL DEFAULT -1,
  valid INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS turn_doc ON turns(document_id, idx);
CREATE VIRTUAL TABLE IF NOT EXISTS fts_turns USING fts5(turn_id UNINDEXED, text);
CREATE TABLE IF NOT EXISTS chunks(
  id TEXT PRIMARY KEY,
  schema_version INTEGER NOT NULL,
  document_id TEXT,
  doc_kind TEXT NOT NULL,
  idx INTEGER,
  source_hash TEXT NOT NULL DEFAULT '',
  text TEXT NOT NULL,
  index_text TEXT NOT NULL,
  context_text TEXT NOT NULL,
  segment_ids TEXT NOT NULL,
  speakers TEXT NOT NULL,
  ts_start DOUBLE,
  ts_end DOUBLE,
  embedding BLOB,
  emb_ver TEXT,
  emb_dim INTEGER NOT NULL DEFAULT 0,
  built_generation INTEGER NOT NULL DEFAULT -1,
  valid INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS chunk_doc ON chunks(document_id, idx);
CREATE VIRTUAL TABLE IF NOT EXISTS fts_chunks USING fts5(chunk_id UNINDEXED, text);
CREATE TABLE IF NOT EXISTS doc_reps(
  document_id TEXT PRIMARY KEY,
  schema_version INTEGER NOT NULL,
  doc_kind TEXT NOT NULL,
  source_hash TEXT NOT NULL DEFAULT '',
  text TEXT NOT NULL,
  embedding BLOB,
  emb_ver TEXT,
  emb_dim INTEGER NOT NULL DEFAULT 0,
  built_generation INTEGER NOT NULL DEFAULT -1,
  valid INTEGER NOT NULL DEFAULT 1,
  created_at DOUBLE
);
CREATE VIRTUAL TABLE IF NOT EXISTS fts_doc_reps USING fts5(document_id UNINDEXED, text);
CREATE TABLE IF NOT EXISTS chat_threads(
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  created_at DOUBLE,
  updated_at DOUBLE
);
CREATE TABLE IF NOT EXISTS chat_messages(
  id TEXT PRIMARY KEY,
  thread_id TEXT,
  role TEXT,
  text TEXT NOT NULL,
  citations_json TEXT,
  created_at DOUBLE
);
CREATE INDEX IF NOT EXISTS chat_msg_thread ON chat_messages(thread_id, created_at);
CREATE TABLE IF NOT EXISTS graph_revision(id INTEGER PRIMARY KEY CHECK (id = 1), value INTEGER NOT NULL);
INSERT OR IGNORE INTO graph_revision(id, value) VALUES (1, 0);
)sql";

// Every change of a graph row, by any writer of the file, raises the graph
// revision, so work planned over a read of the graph can tell it went stale.
std::string graphRevisionTriggers() {
  std::string script;
  for (const char* table : {"nodes", "edges", "provenance"}) {
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      script += std::string("CREATE TRIGGER IF NOT EXISTS graph_revision_") + table + "_" + event + " AFTER " +
                event + " ON " + table + " BEGIN UPDATE graph_revision SET value = value + 1; END;\n";
    }
  }
  return script;
}

struct AddedColumn {
  std::string_view name;
  std::string_view definition;
};

struct Migration {
  std::string_view table;
  std::vector<AddedColumn> columns;
};

// In the order they run; each column is added only when the table lacks it.
const std::vector<Migration>& migrations() {
  static const std::vector<Migration> list = {
      {"documents",
       {{"source_generation", "INTEGER NOT NULL DEFAULT 0"},
        {"transcript_revision", "INTEGER NOT NULL DEFAULT 0"},
        {"deleting", "INTEGER NOT NULL DEFAULT 0"}}},
      {"chat_messages",
       {{"status", "TEXT NOT NULL DEFAULT 'complete'"},
        {"degraded", "INTEGER NOT NULL DEFAULT 0"},
        {"scope_json", "TEXT"},
        {"failure_reason", "TEXT"}}},
      {"turns",
       {{"emb_ver", "TEXT"},
        {"valid", "INTEGER NOT NULL DEFAULT 1"},
        {"built_generation", "INTEGER NOT NULL DEFAULT -1"}}},
      {"chunks",
       {{"source_hash", "TEXT NOT NULL DEFAULT ''"},
        {"valid", "INTEGER NOT NULL DEFAULT 1"},
        {"built_generation", "INTEGER NOT NULL DEFAULT -1"},
        {"index_text", "TEXT NOT NULL DEFAULT ''"}}},
  };
  return list;
}

std::set<std::string, std::less<>> columnNames(sqlite::Connection& db, std::string_view table) {
  std::set<std::string, std::less<>> names;
  sqlite::Statement statement = db.prepare("SELECT name FROM pragma_table_info(?)");
  statement.bindAll(table);
  while (statement.step()) {
    if (auto name = statement.text(0)) names.insert(std::move(*name));
  }
  return names;
}

}  // namespace

void IndexDatabase::ensureSchema(sqlite::Connection& db) {
  db.executeScript(kCreationBatch);
  db.executeScript(graphRevisionTriggers());
  for (const Migration& migration : migrations()) {
    const auto present = columnNames(db, migration.table);
    for (const AddedColumn& column : migration.columns) {
      if (present.contains(column.name)) continue;
      // Table and column names come from the fixed list above, never from input.
      db.executeScript("ALTER TABLE " + std::string(migration.table) + " ADD COLUMN " +
                       std::string(column.name) + " " + std::string(column.definition));
    }
  }
}

}  // namespace tessary
