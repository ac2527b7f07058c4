// Chunk rows: the passage-level retrieval representation, rebuilt whole per
// document and generation, served only while valid and current.
#include <limits>

#include "Core/Log/Log.h"
#include "Core/Text/TextNormalizer.h"
#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"
#include "Storage/IndexDatabase/ChunkQuerySupport.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

using indexdb::NamedColumns;

namespace {

constexpr std::string_view kLog = "chunks";

// Served rows: valid and built for the document's current generation.
constexpr std::string_view kServedChunks =
    "SELECT c.*, d.created_at AS doc_created_at FROM chunks c JOIN documents d ON d.id = c.document_id "
    "WHERE c.valid = 1 AND c.built_generation = d.source_generation";

// A row without its required columns cannot become a chunk; the writers
// here never make one, so it is left out.
std::optional<ChunkRow> readChunk(const NamedColumns& columns) {
  auto id = columns.text("id");
  auto documentID = columns.text("document_id");
  auto text = columns.text("text");
  auto contextText = columns.text("context_text");
  if (!id || !documentID || !text || !contextText) return std::nullopt;
  ChunkRow row;
  row.id = std::move(*id);
  row.schemaVersion = columns.int64("schema_version").value_or(0);
  row.documentID = std::move(*documentID);
  row.docKind = columns.text("doc_kind").value_or("");
  row.sourceHash = columns.text("source_hash").value_or("");
  row.idx = columns.int64("idx").value_or(0);
  row.text = std::move(*text);
  row.indexText = columns.text("index_text").value_or(*contextText);
  row.contextText = std::move(*contextText);
  row.segmentIDs = indexdb::decodeStringList(columns.text("segment_ids"));
  row.tsStart = columns.real("ts_start");
  row.tsEnd = columns.real("ts_end");
  row.speakers = indexdb::decodeStringList(columns.text("speakers"));
  row.embedding = columns.embedding("embedding");
  row.embVersion = columns.text("emb_ver");
  row.embDim = columns.int64("emb_dim").value_or(0);
  row.docCreatedAt = Date::fromUnixSeconds(columns.real("doc_created_at").value_or(0));
  return row;
}

template <class... Args>
std::vector<ChunkRow> readChunks(sqlite::Connection& db, std::string_view sql, const Args&... args) {
  sqlite::Statement statement = db.prepare(sql);
  statement.bindAll(args...);
  const NamedColumns columns(statement);
  std::vector<ChunkRow> rows;
  while (statement.step()) {
    if (auto row = readChunk(columns)) rows.push_back(std::move(*row));
  }
  return rows;
}

// The two counts of the freshness test, in the caller's read.
bool chunksAreCurrent(sqlite::Connection& db, const std::string& document, std::int64_t generation,
                      std::int64_t schemaVersion, const std::optional<std::string>& sourceHash) {
  sqlite::Statement matching = db.prepare(
      "SELECT COUNT(*) FROM chunks WHERE document_id = ? AND valid = 1 AND built_generation = ? "
      "AND schema_version = ? AND emb_ver IS NOT NULL AND (? IS NULL OR source_hash = ?)");
  matching.bindAll(document, generation, schemaVersion, sourceHash, sourceHash);
  const std::int64_t current = matching.step() ? matching.int64(0).value_or(0) : 0;
  if (current <= 0) return false;

  sqlite::Statement failing = db.prepare(
      "SELECT COUNT(*) FROM chunks WHERE document_id = ? AND (valid = 0 OR built_generation != ? "
      "OR schema_version != ? OR emb_ver IS NULL OR (? IS NOT NULL AND source_hash != ?))");
  failing.bindAll(document, generation, schemaVersion, sourceHash, sourceHash);
  return failing.step() && failing.int64(0).value_or(0) == 0;
}

void deleteChunkRows(sqlite::Connection& db, const DocumentID& document) {
  // chunk_id is not indexed, so each lookup scans the full-text table: one
  // statement for all of the document's ids scans it once, not once per chunk.
  db.run("DELETE FROM fts_chunks WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?)", document);
  db.run("DELETE FROM chunks WHERE document_id = ?", document);
}

// A representation is derived from the chunks, so it goes whenever they stop being served.
void deleteDocRepRows(sqlite::Connection& db, const DocumentID& document) {
  db.run("DELETE FROM fts_doc_reps WHERE document_id = ?", document);
  db.run("DELETE FROM doc_reps WHERE document_id = ?", document);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

}  // namespace

void IndexDatabase::replaceChunks(const DocumentID& document, std::int64_t generation,
                                  const std::vector<ChunkRow>& rows) {
  write("replaceChunks", [&](sqlite::Connection& db) {
    requireGeneration(db, document, generation);
    deleteChunkRows(db, document);
    for (const ChunkRow& row : rows) {
      const std::optional<std::string> embedding =
          row.embedding ? std::optional(embedding_blob::encode(*row.embedding)) : std::nullopt;
      sqlite::Statement insert = db.prepare(
          "INSERT INTO chunks(id, schema_version, document_id, doc_kind, idx, source_hash, text, index_text, "
          "context_text, segment_ids, speakers, ts_start, ts_end, embedding, emb_ver, emb_dim, "
          "built_generation) "
          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      insert.bindAll(row.id, row.schemaVersion, row.documentID, row.docKind, row.idx, row.sourceHash,
                     row.text, row.indexText, row.contextText, indexdb::encodeStringList(row.segmentIDs),
                     indexdb::encodeStringList(row.speakers), row.tsStart, row.tsEnd);
      if (embedding) {
        insert.bindBlob(14, *embedding);
      } else {
        insert.bind(14, sqlite::null);
      }
      insert.bind(15, row.embVersion).bind(16, row.embDim).bind(17, generation);
      insert.run();
      db.run("INSERT INTO fts_chunks(chunk_id, text) VALUES(?, ?)", row.id,
             TextNormalizer::forSearch(row.indexText));
    }
  });
}

void IndexDatabase::quarantineChunks(const DocumentID& document) {
  write("quarantineChunks", [&](sqlite::Connection& db) {
    // The full-text rows stay; the searches leave them out through the join.
    db.run("UPDATE chunks SET valid = 0 WHERE document_id = ?", document);
    deleteDocRepRows(db, document);
  });
}

void IndexDatabase::dropChunks(const DocumentID& document) {
  write("dropChunks", [&](sqlite::Connection& db) {
    deleteChunkRows(db, document);
    deleteDocRepRows(db, document);
  });
}

bool IndexDatabase::indexIsCurrent(const DocumentID& document, std::int64_t generation,
                                   std::int64_t schemaVersion, const std::optional<std::string>& sourceHash) {
  try {
    return read([&](sqlite::Connection& db) {
      return chunksAreCurrent(db, document.rawValue(), generation, schemaVersion, sourceHash);
    });
  } catch (...) {
    log::line(kLog, "freshness test of " + document.rawValue() +
                        " failed: " + indexdb::currentFailureDescription());
    return false;
  }
}

std::set<std::string> IndexDatabase::chunkedDocumentIDs() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "SELECT DISTINCT c.document_id FROM chunks c JOIN documents d ON d.id = c.document_id "
          "WHERE c.valid = 1 AND c.built_generation = d.source_generation");
      std::set<std::string> ids;
      while (statement.step()) {
        if (auto id = statement.text(0)) ids.insert(std::move(*id));
      }
      return ids;
    });
  } catch (...) {
    log::line(kLog, "chunked documents read failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<DocumentID> IndexDatabase::documentsNeedingChunks(
    std::int64_t schemaVersion, const std::map<std::string, std::string>& sourceHashes) {
  struct Candidate {
    std::string document;
    std::int64_t generation;
  };
  std::vector<Candidate> candidates;
  try {
    candidates = read([](sqlite::Connection& db) {
      // TRIM strips spaces only, so a segment of other white space still counts.
      sqlite::Statement statement = db.prepare(
          "SELECT DISTINCT s.document_id AS doc, COALESCE(d.source_generation, 0) AS gen "
          "FROM segments s JOIN documents d ON d.id = s.document_id WHERE TRIM(s.text) != ''");
      std::vector<Candidate> list;
      while (statement.step()) {
        if (auto document = statement.text(0))
          list.push_back({std::move(*document), statement.int64(1).value_or(0)});
      }
      return list;
    });
  } catch (...) {
    log::line(kLog, "freshness query FAILED — reporting all documents as needing chunks: " +
                        indexdb::currentFailureDescription());
    try {
      return read([](sqlite::Connection& db) {
        sqlite::Statement statement = db.prepare("SELECT DISTINCT document_id FROM segments");
        std::vector<DocumentID> all;
        while (statement.step()) {
          if (auto document = statement.text(0)) all.emplace_back(std::move(*document));
        }
        return all;
      });
    } catch (...) {
      log::line(kLog, "segment documents read failed too: " + indexdb::currentFailureDescription());
      return {};
    }
  }

  std::vector<DocumentID> needing;
  for (const Candidate& candidate : candidates) {
    const auto hash = sourceHashes.find(candidate.document);
    if (hash == sourceHashes.end()) {
      needing.emplace_back(candidate.document);
      continue;
    }
    bool current = false;
    try {
      current = read([&](sqlite::Connection& db) {
        return chunksAreCurrent(db, candidate.document, candidate.generation, schemaVersion, hash->second);
      });
    } catch (...) {
      log::line(kLog, "freshness test of " + candidate.document +
                          " failed, rebuilding it: " + indexdb::currentFailureDescription());
    }
    if (!current) needing.emplace_back(candidate.document);
  }
  return needing;
}

std::vector<ChunkRow> IndexDatabase::allChunks() {
  try {
    return read([](sqlite::Connection& db) { return readChunks(db, kServedChunks); });
  } catch (...) {
    log::line(kLog, "allChunks read failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<ChunkRow> IndexDatabase::chunks(const DocumentID& document) {
  try {
    return read([&](sqlite::Connection& db) {
      return readChunks(db, std::string(kServedChunks) + " AND c.document_id = ? ORDER BY c.idx", document);
    });
  } catch (...) {
    log::line(kLog,
              "chunks read of " + document.rawValue() + " failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<ChunkRow> IndexDatabase::neighborChunks(const std::string& documentID, std::int64_t idx,
                                                    std::int64_t radius) {
  if (radius < 1) return {};
  try {
    return read([&](sqlite::Connection& db) {
      return readChunks(db,
                        std::string(kServedChunks) +
                            " AND c.document_id = ? AND c.idx BETWEEN ? AND ? AND c.idx != ? ORDER BY c.idx",
                        documentID, saturatingAdd(idx, -radius), saturatingAdd(idx, radius), idx);
    });
  } catch (...) {
    log::line(kLog, "neighbour read of " + documentID + " failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<RankedRow<ChunkRow>> IndexDatabase::chunkFTS(const std::string& query, std::int64_t limit,
                                                         const DocumentKindFilter& kinds,
                                                         const std::optional<SearchInterval>& interval) {
  static const indexdb::RankedSearch kSearch{
      .selectFrom =
          "SELECT c.*, d.created_at AS doc_created_at, bm25(fts_chunks) AS rank FROM fts_chunks f "
          "JOIN chunks c ON c.id = f.chunk_id JOIN documents d ON d.id = c.document_id",
      .baseConditions = {"fts_chunks MATCH ?", "c.valid = 1", "c.built_generation = d.source_generation"},
      .kindExpression = "c.doc_kind",
      .trailingConditions = {},
  };
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement = indexdb::prepareRankedSearch(db, kSearch, query, limit, kinds, interval);
      const NamedColumns columns(statement);
      std::vector<RankedRow<ChunkRow>> hits;
      while (statement.step()) {
        if (auto row = readChunk(columns))
          hits.push_back({std::move(*row), columns.real("rank").value_or(0)});
      }
      return hits;
    });
  } catch (...) {
    log::line(kLog, "full-text search failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::map<std::string, std::int64_t> IndexDatabase::chunkEmbVersionCounts() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement =
          db.prepare("SELECT COALESCE(emb_ver, 'none') AS v, COUNT(*) AS n FROM chunks GROUP BY v");
      std::map<std::string, std::int64_t> counts;
      while (statement.step()) counts[statement.text(0).value_or("none")] += statement.int64(1).value_or(0);
      return counts;
    });
  } catch (...) {
    log::line(kLog, "embedding version counts failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::int64_t IndexDatabase::chunkCount(const DocumentID& document) {
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare("SELECT COUNT(*) FROM chunks WHERE document_id = ?");
      statement.bindAll(document);
      return statement.step() ? statement.int64(0).value_or(0) : std::int64_t{0};
    });
  } catch (...) {
    log::line(kLog,
              "chunk count of " + document.rawValue() + " failed: " + indexdb::currentFailureDescription());
    return 0;
  }
}

}  // namespace tessary
