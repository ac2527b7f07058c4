// Turn rows: the first retrieval representation, one row per speaker turn.
// A document is served from its turns until its chunks are complete.
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"
#include "Storage/IndexDatabase/ChunkQuerySupport.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

using indexdb::NamedColumns;

namespace {

constexpr std::string_view kLog = "turns";

std::optional<TurnRow> readTurn(const NamedColumns& columns) {
  auto id = columns.text("id");
  auto documentID = columns.text("document_id");
  if (!id || !documentID) return std::nullopt;  // never written by this store
  TurnRow row;
  row.id = std::move(*id);
  row.documentID = std::move(*documentID);
  row.idx = columns.int64("idx").value_or(0);
  row.speaker = columns.text("speaker");
  row.tsStart = columns.real("ts_start");
  row.tsEnd = columns.real("ts_end");
  row.text = columns.text("text").value_or("");
  row.contextText = columns.text("context_text").value_or("");
  row.embedding = columns.embedding("embedding");
  row.embVersion = columns.text("emb_ver");
  row.docCreatedAt = Date::fromUnixSeconds(columns.real("doc_created_at").value_or(0));
  return row;
}

void bindEmbedding(sqlite::Statement& statement, int index,
                   const std::optional<std::vector<float>>& embedding) {
  if (embedding) {
    statement.bindBlob(index, embedding_blob::encode(*embedding));
  } else {
    statement.bind(index, sqlite::null);
  }
}

}  // namespace

void IndexDatabase::replaceTurns(const DocumentID& document, std::int64_t generation,
                                 const std::vector<TurnRow>& rows) {
  write("replaceTurns", [&](sqlite::Connection& db) {
    requireGeneration(db, document, generation);
    // turn_id is not indexed: one statement scans the full-text table once for all ids.
    db.run("DELETE FROM fts_turns WHERE turn_id IN (SELECT id FROM turns WHERE document_id = ?)", document);
    db.run("DELETE FROM turns WHERE document_id = ?", document);
    for (const TurnRow& row : rows) {
      sqlite::Statement insert = db.prepare(
          "INSERT INTO turns(id, document_id, idx, speaker, ts_start, ts_end, text, context_text, embedding, "
          "emb_ver, built_generation) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      insert.bindAll(row.id, row.documentID, row.idx, row.speaker, row.tsStart, row.tsEnd, row.text,
                     row.contextText);
      bindEmbedding(insert, 9, row.embedding);
      insert.bind(10, row.embVersion).bind(11, generation);
      insert.run();
      db.run("INSERT INTO fts_turns(turn_id, text) VALUES(?, ?)", row.id, row.contextText);
    }
  });
}

void IndexDatabase::quarantineTurns(const DocumentID& document) {
  write("quarantineTurns", [&](sqlite::Connection& db) {
    // The full-text rows stay; the serving reads leave them out by `valid`.
    db.run("UPDATE turns SET valid = 0 WHERE document_id = ?", document);
  });
}

std::vector<RankedRow<TurnRow>> IndexDatabase::turnFTS(const std::string& query, std::int64_t limit,
                                                       const DocumentKindFilter& kinds,
                                                       const std::optional<SearchInterval>& interval,
                                                       bool excludeChunkedDocuments) {
  static const indexdb::RankedSearch kSearch{
      .selectFrom =
          "SELECT t.*, d.created_at AS doc_created_at, bm25(fts_turns) AS rank FROM fts_turns "
          "JOIN turns t ON t.id = fts_turns.turn_id JOIN documents d ON d.id = t.document_id",
      .baseConditions = {"fts_turns MATCH ?", "t.valid = 1", "t.built_generation = d.source_generation"},
      .kindExpression = "json_extract(d.json,'$.kind')",
      .trailingConditions = {},
  };
  // A document with a served chunk is found through its chunks instead.
  static const indexdb::RankedSearch kSearchUnchunked{
      .selectFrom = kSearch.selectFrom,
      .baseConditions = kSearch.baseConditions,
      .kindExpression = kSearch.kindExpression,
      .trailingConditions = {"NOT EXISTS (SELECT 1 FROM chunks c WHERE c.document_id = t.document_id "
                             "AND c.valid = 1 AND c.built_generation = d.source_generation)"},
  };
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement = indexdb::prepareRankedSearch(
          db, excludeChunkedDocuments ? kSearchUnchunked : kSearch, query, limit, kinds, interval);
      const NamedColumns columns(statement);
      std::vector<RankedRow<TurnRow>> hits;
      while (statement.step()) {
        if (auto row = readTurn(columns)) hits.push_back({std::move(*row), columns.real("rank").value_or(0)});
      }
      return hits;
    });
  } catch (...) {
    log::line(kLog, "full-text search failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<TurnRow> IndexDatabase::allTurns() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "SELECT t.*, d.created_at AS doc_created_at FROM turns t JOIN documents d ON d.id = t.document_id "
          "WHERE t.valid = 1 AND t.built_generation = d.source_generation ORDER BY t.document_id, t.idx");
      const NamedColumns columns(statement);
      std::vector<TurnRow> rows;
      while (statement.step()) {
        if (auto row = readTurn(columns)) rows.push_back(std::move(*row));
      }
      return rows;
    });
  } catch (...) {
    log::line(kLog, "allTurns read failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

bool IndexDatabase::updateTurnEmbedding(const std::string& id,
                                        const std::optional<std::vector<float>>& embedding,
                                        const std::string& version,
                                        const std::optional<std::string>& ifContextText) {
  try {
    return write([&](sqlite::Connection& db) {
      sqlite::Statement update =
          db.prepare(ifContextText ? "UPDATE turns SET embedding=?, emb_ver=? WHERE id=? AND context_text=?"
                                   : "UPDATE turns SET embedding=?, emb_ver=? WHERE id=?");
      bindEmbedding(update, 1, embedding);
      update.bind(2, version).bind(3, id);
      if (ifContextText) update.bind(4, *ifContextText);
      update.run();
      return db.changes() > 0;
    });
  } catch (...) {
    log::line(kLog, "embedding update of " + id + " failed: " + indexdb::currentFailureDescription());
    return false;
  }
}

std::map<std::string, std::int64_t> IndexDatabase::turnEmbVersionCounts() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement =
          db.prepare("SELECT COALESCE(emb_ver,'legacy') AS v, COUNT(*) AS n FROM turns GROUP BY v");
      std::map<std::string, std::int64_t> counts;
      while (statement.step()) counts[statement.text(0).value_or("legacy")] += statement.int64(1).value_or(0);
      return counts;
    });
  } catch (...) {
    log::line(kLog, "embedding version counts failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::int64_t IndexDatabase::turnCount(const DocumentID& document) {
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare("SELECT COUNT(*) FROM turns WHERE document_id = ?");
      statement.bindAll(document);
      return statement.step() ? statement.int64(0).value_or(0) : std::int64_t{0};
    });
  } catch (...) {
    log::line(kLog,
              "turn count of " + document.rawValue() + " failed: " + indexdb::currentFailureDescription());
    return 0;
  }
}

}  // namespace tessary
