// Document representations: one retrieval row per document, derived from its
// chunks and carrying the same freshness pair (generation, source hash).
#include "Core/Log/Log.h"
#include "Core/Text/TextNormalizer.h"
#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"
#include "Storage/IndexDatabase/ChunkQuerySupport.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

using indexdb::NamedColumns;

namespace {

constexpr std::string_view kLog = "docreps";

std::optional<DocRepRow> readDocRep(const NamedColumns& columns) {
  auto documentID = columns.text("document_id");
  if (!documentID) return std::nullopt;  // never written by this store
  DocRepRow row;
  row.documentID = std::move(*documentID);
  row.schemaVersion = columns.int64("schema_version").value_or(0);
  row.docKind = columns.text("doc_kind").value_or("");
  row.text = columns.text("text").value_or("");
  row.embedding = columns.embedding("embedding");
  row.embVersion = columns.text("emb_ver");
  row.embDim = columns.int64("emb_dim").value_or(0);
  row.sourceHash = columns.text("source_hash").value_or("");
  const auto created = columns.real("doc_created_at");
  row.docCreatedAt = Date::fromUnixSeconds(created ? *created : columns.real("created_at").value_or(0));
  return row;
}

bool docRepIsCurrentIn(sqlite::Connection& db, const std::string& document, std::int64_t generation,
                       std::int64_t schemaVersion, const std::optional<std::string>& sourceHash) {
  sqlite::Statement statement = db.prepare(
      "SELECT COUNT(*) FROM doc_reps WHERE document_id = ? AND valid = 1 AND built_generation = ? "
      "AND schema_version = ? AND (? IS NULL OR source_hash = ?)");
  statement.bindAll(document, generation, schemaVersion, sourceHash, sourceHash);
  return statement.step() && statement.int64(0).value_or(0) > 0;
}

}  // namespace

void IndexDatabase::replaceDocRep(const DocumentID& document, std::int64_t generation, const DocRepRow& row) {
  write("replaceDocRep", [&](sqlite::Connection& db) {
    requireGeneration(db, document, generation);
    db.run("DELETE FROM fts_doc_reps WHERE document_id = ?", document);
    db.run("DELETE FROM doc_reps WHERE document_id = ?", document);
    sqlite::Statement insert = db.prepare(
        "INSERT INTO doc_reps(document_id, schema_version, doc_kind, source_hash, text, embedding, emb_ver, "
        "emb_dim, built_generation, valid, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
    insert.bindAll(row.documentID, row.schemaVersion, row.docKind, row.sourceHash, row.text);
    if (row.embedding) {
      insert.bindBlob(6, embedding_blob::encode(*row.embedding));
    } else {
      insert.bind(6, sqlite::null);
    }
    insert.bind(7, row.embVersion)
        .bind(8, row.embDim)
        .bind(9, generation)
        .bind(10, row.docCreatedAt.unixSeconds());
    insert.run();
    db.run("INSERT INTO fts_doc_reps(document_id, text) VALUES(?, ?)", row.documentID,
           TextNormalizer::forSearch(row.text));
  });
}

void IndexDatabase::dropDocRep(const DocumentID& document) {
  write("dropDocRep", [&](sqlite::Connection& db) {
    db.run("DELETE FROM fts_doc_reps WHERE document_id = ?", document);
    db.run("DELETE FROM doc_reps WHERE document_id = ?", document);
  });
}

std::vector<DocRepRow> IndexDatabase::allDocReps() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "SELECT r.*, d.created_at AS doc_created_at FROM doc_reps r JOIN documents d ON d.id = "
          "r.document_id "
          "WHERE r.valid = 1 AND r.built_generation = d.source_generation");
      const NamedColumns columns(statement);
      std::vector<DocRepRow> rows;
      while (statement.step()) {
        if (auto row = readDocRep(columns)) rows.push_back(std::move(*row));
      }
      return rows;
    });
  } catch (...) {
    log::line(kLog, "allDocReps read failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

std::vector<RankedRow<DocRepRow>> IndexDatabase::docRepFTS(const std::string& query, std::int64_t limit,
                                                           const DocumentKindFilter& kinds,
                                                           const std::optional<SearchInterval>& interval) {
  static const indexdb::RankedSearch kSearch{
      .selectFrom =
          "SELECT r.*, d.created_at AS doc_created_at, bm25(fts_doc_reps) AS rank FROM fts_doc_reps f "
          "JOIN doc_reps r ON r.document_id = f.document_id JOIN documents d ON d.id = r.document_id",
      .baseConditions = {"fts_doc_reps MATCH ?", "r.valid = 1", "r.built_generation = d.source_generation"},
      .kindExpression = "r.doc_kind",
      .trailingConditions = {},
  };
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement = indexdb::prepareRankedSearch(db, kSearch, query, limit, kinds, interval);
      const NamedColumns columns(statement);
      std::vector<RankedRow<DocRepRow>> hits;
      while (statement.step()) {
        if (auto row = readDocRep(columns))
          hits.push_back({std::move(*row), columns.real("rank").value_or(0)});
      }
      return hits;
    });
  } catch (...) {
    log::line(kLog, "full-text search failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

bool IndexDatabase::docRepIsCurrent(const DocumentID& document, std::int64_t generation,
                                    std::int64_t schemaVersion,
                                    const std::optional<std::string>& sourceHash) {
  try {
    return read([&](sqlite::Connection& db) {
      return docRepIsCurrentIn(db, document.rawValue(), generation, schemaVersion, sourceHash);
    });
  } catch (...) {
    log::line(kLog, "freshness test of " + document.rawValue() +
                        " failed: " + indexdb::currentFailureDescription());
    return false;
  }
}

std::vector<DocumentID> IndexDatabase::documentsNeedingDocReps(
    std::int64_t schemaVersion, const std::map<std::string, std::string>& sourceHashes) {
  std::vector<std::string> candidates;
  try {
    candidates = read([](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "SELECT DISTINCT c.document_id FROM chunks c JOIN documents d ON d.id = c.document_id "
          "WHERE c.valid = 1 AND c.built_generation = d.source_generation AND c.emb_ver IS NOT NULL");
      std::vector<std::string> list;
      while (statement.step()) {
        if (auto document = statement.text(0)) list.push_back(std::move(*document));
      }
      return list;
    });
  } catch (...) {
    log::line(kLog, "candidate query failed — reporting every given document: " +
                        indexdb::currentFailureDescription());
    std::vector<DocumentID> all;
    for (const auto& [document, hash] : sourceHashes) all.emplace_back(document);
    return all;
  }

  std::vector<DocumentID> needing;
  for (const std::string& document : candidates) {
    std::optional<std::int64_t> generation;
    try {
      generation = currentGeneration(DocumentID(document));
    } catch (...) {
      log::line(kLog, "generation read of " + document +
                          " failed, skipping it: " + indexdb::currentFailureDescription());
      continue;
    }
    if (!generation) continue;  // gone, or its state is unreadable

    const auto found = sourceHashes.find(document);
    const std::optional<std::string> hash =
        found == sourceHashes.end() ? std::nullopt : std::optional<std::string>(found->second);
    bool current = false;
    try {
      current = read([&](sqlite::Connection& db) {
        return docRepIsCurrentIn(db, document, *generation, schemaVersion, hash);
      });
    } catch (...) {
      log::line(kLog, "freshness test of " + document +
                          " failed, rebuilding it: " + indexdb::currentFailureDescription());
    }
    if (!current) needing.emplace_back(document);
  }
  return needing;
}

DocRepStats IndexDatabase::docRepStats() {
  try {
    return read([](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "SELECT (SELECT COUNT(*) FROM doc_reps), "
          "(SELECT COUNT(*) FROM doc_reps r JOIN documents d ON d.id = r.document_id "
          "WHERE r.valid = 1 AND r.built_generation = d.source_generation), "
          "(SELECT COUNT(*) FROM doc_reps WHERE embedding IS NOT NULL AND emb_dim > 0)");
      if (!statement.step()) return DocRepStats{};
      return DocRepStats{statement.int64(0).value_or(0), statement.int64(1).value_or(0),
                         statement.int64(2).value_or(0)};
    });
  } catch (...) {
    log::line(kLog, "statistics read failed: " + indexdb::currentFailureDescription());
    return {};
  }
}

}  // namespace tessary
