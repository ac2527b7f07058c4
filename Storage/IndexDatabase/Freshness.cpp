// The freshness contract: a document's generation, transcript revision and
// deleting mark, and the guards that refuse derived results made from a
// transcript that has since changed.
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

struct FreshnessColumns {
  std::optional<std::int64_t> generation;
  std::optional<std::int64_t> revision;
  std::optional<std::int64_t> deleting;
};

std::optional<FreshnessColumns> readFreshness(sqlite::Connection& db, const DocumentID& document) {
  sqlite::Statement statement =
      db.prepare("SELECT source_generation, transcript_revision, deleting FROM documents WHERE id = ?");
  statement.bindAll(document);
  if (!statement.step()) return std::nullopt;
  return FreshnessColumns{statement.int64(0), statement.int64(1), statement.int64(2)};
}

bool isMarkedDeleting(const FreshnessColumns& columns) {
  return columns.deleting && *columns.deleting != 0;
}

}  // namespace

SourceSnapshot IndexDatabase::snapshot(const DocumentID& document) {
  return read([&](sqlite::Connection& db) {
    const auto columns = readFreshness(db, document);
    if (!columns) throw StaleWrite::documentUnavailable(StaleWrite::kNoLongerHere);
    if (isMarkedDeleting(*columns)) throw StaleWrite::documentUnavailable(StaleWrite::kBeingDeleted);
    return SourceSnapshot{document, columns->generation.value_or(0), columns->revision.value_or(0)};
  });
}

std::optional<std::int64_t> IndexDatabase::currentGeneration(const DocumentID& document) {
  return read([&](sqlite::Connection& db) -> std::optional<std::int64_t> {
    sqlite::Statement statement = db.prepare("SELECT source_generation FROM documents WHERE id = ?");
    statement.bindAll(document);
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
  });
}

void IndexDatabase::beginDeleting(const DocumentID& document) {
  write([&](sqlite::Connection& db) {
    sqlite::Statement statement = db.prepare("UPDATE documents SET deleting = 1 WHERE id = ? RETURNING 1");
    statement.bindAll(document);
    bool marked = false;
    while (statement.step()) marked = true;
    if (!marked) throw StaleWrite::documentUnavailable(StaleWrite::kNoLongerHere);
  });
}

void IndexDatabase::clearDeleting(const DocumentID& document) noexcept {
  try {
    write(
        [&](sqlite::Connection& db) { db.run("UPDATE documents SET deleting = 0 WHERE id = ?", document); });
  } catch (...) {
    // A mark that could not be cleared stays set; the caller has nothing to undo.
  }
}

void IndexDatabase::requireCurrent(sqlite::Connection& db, const SourceSnapshot& snapshot) {
  const auto columns = readFreshness(db, snapshot.documentID);
  if (!columns) throw StaleWrite::documentUnavailable(StaleWrite::kDeletedWhileRunning);
  if (isMarkedDeleting(*columns)) throw StaleWrite::documentUnavailable(StaleWrite::kBeingDeleted);
  if (!columns->generation) throw StaleWrite::revisionUnreadable(StaleWrite::kStateUnreadable);
  if (!columns->revision) throw StaleWrite::revisionUnreadable(StaleWrite::kRevisionUnreadable);
  if (*columns->revision != snapshot.transcriptRevision)
    throw StaleWrite::transcriptChanged(StaleWrite::kTranscriptChanged);
}

void IndexDatabase::bumpGenerationAndRevision(sqlite::Connection& db, const DocumentID& document) {
  db.run("UPDATE documents SET source_generation = source_generation + 1 WHERE id = ?", document);
  db.run("UPDATE documents SET transcript_revision = transcript_revision + 1 WHERE id = ?", document);
}

void IndexDatabase::requireGeneration(sqlite::Connection& db, const DocumentID& document,
                                      std::int64_t expected) {
  sqlite::Statement statement = db.prepare("SELECT source_generation FROM documents WHERE id = ?");
  statement.bindAll(document);
  const std::optional<std::int64_t> current = statement.step() ? statement.int64(0) : std::nullopt;
  if (current != expected) throw StaleGenerationError(expected, current);
}

}  // namespace tessary
