// The segments table with its full-text rows: replacing and appending a
// transcript, reading it strictly or leniently, talk time and text search.
#include <algorithm>

#include "Core/Json/Coding.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

constexpr std::string_view kLogComponent = "index";

// Turns a row (id, document_id, json) into a segment, refusing a row that
// disagrees with its own JSON.
Segment strictSegment(const sqlite::Statement& row) {
  Segment segment = json::decodeText<Segment>(row.text(2).value_or(""));
  const std::string rowID = row.text(0).value_or("");
  if (segment.id.rawValue() != rowID)
    throw IndexDatabase::SegmentIntegrityError::idDisagrees(rowID, segment.id.rawValue());
  const auto documentColumn = row.text(1);
  if (!documentColumn || *documentColumn != segment.documentID.rawValue()) {
    throw IndexDatabase::SegmentIntegrityError::documentDisagrees(
        segment.id.rawValue(), documentColumn.value_or("(null)"), segment.documentID.rawValue());
  }
  return segment;
}

// "?,?,…" with one placeholder per id.
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
  return text;
}

void bindIDs(sqlite::Statement& statement, const std::vector<SegmentID>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) statement.bind(static_cast<int>(i + 1), ids[i]);
}

struct OldSegment {
  std::string id;
  std::optional<double> start;
  std::optional<double> end;
};

// The new segment that overlaps [start, end) most; the earlier one on a tie.
const Segment* bestOverlap(const std::vector<Segment>& segments, double start, double end) {
  const Segment* best = nullptr;
  double bestOverlap = 0;
  for (const Segment& candidate : segments) {
    if (!candidate.tsStart || !candidate.tsEnd) continue;
    const double overlap = std::min(*candidate.tsEnd, end) - std::max(*candidate.tsStart, start);
    if (overlap > bestOverlap) {
      best = &candidate;
      bestOverlap = overlap;
    }
  }
  return best;
}

}  // namespace

void IndexDatabase::replaceSegments(const DocumentID& document, const std::vector<Segment>& segments,
                                    const std::optional<SourceSnapshot>& ifCurrent) {
  std::vector<std::string> encoded;
  encoded.reserve(segments.size());
  for (const Segment& segment : segments) encoded.push_back(json::encodeText(segment));

  write("replaceSegments", [&](sqlite::Connection& db) {
    if (ifCurrent) requireCurrent(db, *ifCurrent);
    bumpGenerationAndRevision(db, document);

    std::vector<OldSegment> old;
    {
      sqlite::Statement statement =
          db.prepare("SELECT id, ts_start, ts_end FROM segments WHERE document_id = ?");
      statement.bindAll(document);
      while (statement.step())
        old.push_back({statement.text(0).value_or(""), statement.real(1), statement.real(2)});
    }
    // One pass over the full-text table for all old segments: its id column
    // is not indexed, so a pass per segment would read it hundreds of times.
    db.run("DELETE FROM fts_segments WHERE segment_id IN (SELECT id FROM segments WHERE document_id = ?)",
           document);
    db.run("DELETE FROM vectors WHERE segment_id IN (SELECT id FROM segments WHERE document_id = ?)",
           document);
    db.run("DELETE FROM segments WHERE document_id = ?", document);

    {
      sqlite::Statement insertRow = db.prepare(
          "INSERT INTO segments(id, document_id, idx, speaker, ts_start, ts_end, text, json) "
          "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
      sqlite::Statement insertText = db.prepare("INSERT INTO fts_segments(segment_id, text) VALUES(?, ?)");
      for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        insertRow.bindAll(segment.id, segment.documentID, segment.idx, segment.speaker, segment.tsStart,
                          segment.tsEnd, segment.text, encoded[i]);
        insertRow.run();
        insertRow.reset();
        insertText.bindAll(segment.id, segment.text);
        insertText.run();
        insertText.reset();
      }
    }

    // Citations follow the words: each old segment's provenance moves to the
    // new segment that overlaps it most in time.
    if (segments.empty()) return;
    sqlite::Statement move = db.prepare(
        "UPDATE provenance SET segment_id = ?1, json = json_set(json, '$.segmentID', ?1) WHERE segment_id = "
        "?2");
    for (const OldSegment& segment : old) {
      if (!segment.start || !segment.end || !(*segment.start < *segment.end)) continue;
      const Segment* best = bestOverlap(segments, *segment.start, *segment.end);
      if (!best) continue;
      move.bindAll(best->id, segment.id);
      move.run();
      move.reset();
    }
  });
}

void IndexDatabase::insert(const std::vector<Segment>& segments) {
  std::vector<std::string> encoded;
  encoded.reserve(segments.size());
  for (const Segment& segment : segments) encoded.push_back(json::encodeText(segment));

  write("insertSegments", [&](sqlite::Connection& db) {
    std::vector<std::string> documents;
    for (const Segment& segment : segments) {
      if (std::find(documents.begin(), documents.end(), segment.documentID.rawValue()) == documents.end())
        documents.push_back(segment.documentID.rawValue());
    }
    for (const std::string& document : documents) bumpGenerationAndRevision(db, DocumentID(document));

    sqlite::Statement upsertRow = db.prepare(
        "INSERT INTO segments(id, document_id, idx, speaker, ts_start, ts_end, text, json) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET document_id = excluded.document_id, idx = excluded.idx, "
        "speaker = excluded.speaker, ts_start = excluded.ts_start, ts_end = excluded.ts_end, "
        "text = excluded.text, json = excluded.json");
    // An overwritten segment keeps one full-text row, holding its new text.
    // Only a segment that is already stored can have one, so new segments
    // (the common case) skip the scan of the full-text table.
    sqlite::Statement stored = db.prepare("SELECT 1 FROM segments WHERE id = ?");
    sqlite::Statement dropText = db.prepare("DELETE FROM fts_segments WHERE segment_id = ?");
    sqlite::Statement insertText = db.prepare("INSERT INTO fts_segments(segment_id, text) VALUES(?, ?)");
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const Segment& segment = segments[i];
      stored.bindAll(segment.id);
      const bool overwrites = stored.step();
      stored.reset();
      upsertRow.bindAll(segment.id, segment.documentID, segment.idx, segment.speaker, segment.tsStart,
                        segment.tsEnd, segment.text, encoded[i]);
      upsertRow.run();
      upsertRow.reset();
      if (overwrites) {
        dropText.bindAll(segment.id);
        dropText.run();
        dropText.reset();
      }
      insertText.bindAll(segment.id, segment.text);
      insertText.run();
      insertText.reset();
    }
  });
}

std::vector<Segment> IndexDatabase::segments(const DocumentID& document,
                                             const std::optional<std::string>& speaker) {
  return read("segmentsRead", [&](sqlite::Connection& db) {
    sqlite::Statement statement =
        speaker
            ? db.prepare(
                  "SELECT id, document_id, json FROM segments WHERE document_id = ? AND speaker = ? "
                  "ORDER BY idx ASC")
            : db.prepare("SELECT id, document_id, json FROM segments WHERE document_id = ? ORDER BY idx ASC");
    statement.bind(1, document);
    if (speaker) statement.bind(2, *speaker);
    std::vector<Segment> result;
    while (statement.step()) result.push_back(strictSegment(statement));
    return result;
  });
}

std::vector<Segment> IndexDatabase::segmentsStrict(const std::vector<SegmentID>& ids) {
  if (ids.empty()) return {};
  return read("segmentsRead", [&](sqlite::Connection& db) {
    sqlite::Statement statement = db.prepareUncached(
        "SELECT id, document_id, json FROM segments WHERE id IN (" + placeholders(ids.size()) + ")");
    bindIDs(statement, ids);
    std::vector<Segment> result;
    while (statement.step()) result.push_back(strictSegment(statement));
    return result;
  });
}

std::vector<Segment> IndexDatabase::segments(const std::vector<SegmentID>& ids) {
  if (ids.empty()) return {};
  try {
    return read([&](sqlite::Connection& db) {
      sqlite::Statement statement =
          db.prepareUncached("SELECT id, json FROM segments WHERE id IN (" + placeholders(ids.size()) + ")");
      bindIDs(statement, ids);
      std::vector<Segment> result;
      while (statement.step()) {
        try {
          result.push_back(json::decodeText<Segment>(statement.text(1).value_or("")));
        } catch (const json::DecodingError& error) {
          log::line(kLogComponent, "segments(ids:) skipped segment " + statement.text(0).value_or("?") +
                                       ": " + error.description());
        }
      }
      return result;
    });
  } catch (const std::exception& error) {
    log::line(kLogComponent, std::string("segments(ids:) could not read: ") + error.what());
    return {};
  }
}

std::vector<IndexDatabase::TalkTime> IndexDatabase::talkTime(const DocumentID& document) {
  return read([&](sqlite::Connection& db) {
    sqlite::Statement statement = db.prepare(
        "SELECT speaker, SUM(COALESCE(ts_end, 0) - COALESCE(ts_start, 0)) AS seconds FROM segments "
        "WHERE document_id = ? AND speaker IS NOT NULL GROUP BY speaker ORDER BY seconds DESC");
    statement.bindAll(document);
    std::vector<TalkTime> result;
    while (statement.step())
      result.push_back({statement.text(0).value_or(""), statement.real(1).value_or(0)});
    return result;
  });
}

std::vector<SegmentID> IndexDatabase::searchText(std::string_view query,
                                                 const std::optional<DocumentID>& documentID) {
  try {
    return read([&](sqlite::Connection& db) {
      // The query is the caller's FTS5 expression, bound unchanged.
      sqlite::Statement statement =
          documentID ? db.prepare(
                           "SELECT segment_id FROM fts_segments WHERE fts_segments MATCH ? "
                           "AND segment_id IN (SELECT id FROM segments WHERE document_id = ?)")
                     : db.prepare("SELECT segment_id FROM fts_segments WHERE fts_segments MATCH ?");
      statement.bind(1, query);
      if (documentID) statement.bind(2, *documentID);
      std::vector<SegmentID> result;
      while (statement.step()) result.emplace_back(statement.text(0).value_or(""));
      return result;
    });
  } catch (const std::exception& error) {
    log::line(kLogComponent, std::string("searchText failed: ") + error.what());
    return {};
  }
}

}  // namespace tessary
