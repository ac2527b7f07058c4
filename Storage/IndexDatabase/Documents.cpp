// The documents table: storing a document, reading it back tolerantly or
// strictly, loading it with its transcript, and the daily review's reads.
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

std::vector<Segment> readSegmentsOf(sqlite::Connection& db, const DocumentID& id) {
  sqlite::Statement statement =
      db.prepare("SELECT json FROM segments WHERE document_id = ? ORDER BY idx ASC");
  statement.bindAll(id);
  std::vector<Segment> segments;
  while (statement.step()) {
    const auto text = statement.text(0);
    if (!text) throw json::DecodingError::valueNotFound("", "a segment row has no json");
    segments.push_back(json::decodeText<Segment>(*text));
  }
  return segments;
}

// Absent for no row or a NULL json; a damaged json throws the decoder's error.
std::optional<Document> readDocument(sqlite::Connection& db, const DocumentID& id) {
  sqlite::Statement statement = db.prepare("SELECT json FROM documents WHERE id = ?");
  statement.bindAll(id);
  if (!statement.step()) return std::nullopt;
  const auto text = statement.text(0);
  if (!text) return std::nullopt;
  return json::decodeText<Document>(*text);
}

std::vector<DocumentID> readDocumentIDs(sqlite::Connection& db) {
  sqlite::Statement statement = db.prepare("SELECT id FROM documents ORDER BY created_at DESC");
  std::vector<DocumentID> ids;
  while (statement.step()) ids.emplace_back(statement.text(0).value_or(""));
  return ids;
}

constexpr const char* kUnknownFailure = "an unknown error occurred";

IndexDatabase::CaptureRow captureRow(const Document& document) {
  return {document.id, std::string(rawValue(document.kind)), document.title, document.createdAt};
}

}  // namespace

void IndexDatabase::upsert(const Document& document) {
  const std::string text = json::encodeText(document);
  write("upsertDocument", [&](sqlite::Connection& db) {
    db.run(
        "INSERT INTO documents(id, json, created_at, updated_at) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET json = excluded.json, updated_at = excluded.updated_at",
        document.id, text, document.createdAt.unixSeconds(), document.updatedAt.unixSeconds());
    db.run("UPDATE documents SET source_generation = source_generation + 1 WHERE id = ?", document.id);
  });
}

std::optional<Document> IndexDatabase::updateTitle(const DocumentID& id, const std::string& title,
                                                   const std::optional<Date>& updatedAt) {
  return write("updateTitle", [&](sqlite::Connection& db) -> std::optional<Document> {
    auto stored = readDocument(db, id);
    if (!stored) return std::nullopt;
    stored->title = title;
    if (updatedAt) stored->updatedAt = *updatedAt;
    db.run("UPDATE documents SET json = ?, updated_at = ?, source_generation = source_generation + 1 WHERE id = ?",
           json::encodeText(*stored), stored->updatedAt.unixSeconds(), id);
    return stored;
  });
}

std::optional<Document> IndexDatabase::document(const DocumentID& id) {
  try {
    return read([&](sqlite::Connection& db) { return readDocument(db, id); });
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Document> IndexDatabase::documentStrict(const DocumentID& id) {
  return read("documentRead", [&](sqlite::Connection& db) { return readDocument(db, id); });
}

std::vector<DocumentID> IndexDatabase::allDocumentIDs() {
  try {
    return read([](sqlite::Connection& db) { return readDocumentIDs(db); });
  } catch (...) {
    return {};
  }
}

std::vector<DocumentID> IndexDatabase::allDocumentIDsStrict() {
  return read("documentsRead", [](sqlite::Connection& db) { return readDocumentIDs(db); });
}

IndexDatabase::DocumentSource IndexDatabase::loadSource(const DocumentID& id) {
  return read("loadSource", [&](sqlite::Connection& db) -> DocumentSource {
    sqlite::Statement statement = db.prepare("SELECT json, source_generation FROM documents WHERE id = ?");
    statement.bindAll(id);
    if (!statement.step()) return DocumentSource::Missing{};
    const std::int64_t generation = statement.int64(1).value_or(0);
    const auto text = statement.text(0);
    if (!text) throw json::DecodingError::valueNotFound("", "the document row has no json");
    Document document = json::decodeText<Document>(*text);
    std::vector<Segment> segments = readSegmentsOf(db, id);
    if (segments.empty()) return DocumentSource::Empty{generation};
    return DocumentSource::Text{std::move(document), std::move(segments), generation};
  });
}

std::vector<IndexDatabase::CaptureRow> IndexDatabase::captures(Date since) {
  try {
    return read("reviewCaptures", [&](sqlite::Connection& db) {
      std::vector<CaptureRow> rows;
      sqlite::Statement statement = db.prepare("SELECT id, json FROM documents ORDER BY created_at DESC");
      while (statement.step()) {
        const auto text = statement.text(1);
        if (!text) continue;
        std::optional<Document> document;
        try {
          document = json::decodeText<Document>(*text);
        } catch (const json::DecodingError&) {
          continue;
        }
        if (document->createdAt > since) rows.push_back(captureRow(*document));
      }
      return rows;
    });
  } catch (const std::exception& error) {
    throw ReviewReadError::unreadable(error.what());
  } catch (...) {
    throw ReviewReadError::unreadable(kUnknownFailure);
  }
}

IndexDatabase::ReviewRead IndexDatabase::reviewRead(Date since) {
  try {
    return read("reviewRead", [&](sqlite::Connection& db) {
      ReviewRead result;
      {
        sqlite::Statement statement = db.prepare("SELECT id, json FROM documents ORDER BY created_at DESC");
        while (statement.step()) {
          const auto text = statement.text(1);
          if (!text) throw ReviewReadError::unreadable(ReviewReadError::kDocumentRowWithoutJSON);
          const Document document = json::decodeText<Document>(*text);
          result.documents[document.id.rawValue()] =
              DocumentSummary{document.title, std::string(rawValue(document.kind))};
          if (document.createdAt > since) result.captures.push_back(captureRow(document));
        }
      }
      {
        sqlite::Statement statement = db.prepare("SELECT json FROM nodes ORDER BY id");
        while (statement.step()) {
          Node node = json::decodeText<Node>(statement.text(0).value_or(""));
          if (node.payload.is<Commitment>()) result.commitments.push_back(std::move(node));
        }
      }
      {
        sqlite::Statement statement = db.prepare("SELECT json FROM provenance");
        while (statement.step()) {
          result.provenance.push_back(json::decodeText<Provenance>(statement.text(0).value_or("")));
        }
      }
      {
        sqlite::Statement statement = db.prepare("SELECT id, document_id FROM segments");
        while (statement.step()) {
          auto segment = statement.text(0);
          auto document = statement.text(1);
          if (segment && document) result.segmentDocument[std::move(*segment)] = std::move(*document);
        }
      }
      return result;
    });
  } catch (const ReviewReadError&) {
    throw;
  } catch (const std::exception& error) {
    throw ReviewReadError::unreadable(error.what());
  } catch (...) {
    throw ReviewReadError::unreadable(kUnknownFailure);
  }
}

}  // namespace tessary
