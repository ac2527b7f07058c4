// Index database speed on a synthetic library of 2,000 documents with 200
// segments each: segment text search through the service next to the same
// FTS5 query as a bare prepared statement on the same file, and replacing a
// 200-segment transcript.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Storage/IndexDatabase/IndexDatabase.h"

namespace {

using namespace tessary;

constexpr int kDocuments = 2000;
constexpr int kSegmentsPerDocument = 200;
constexpr int kWordsPerSegment = 12;
constexpr int kVocabulary = 1000;
// Two words each in about 1.2% of the segments: some dozens of matches.
constexpr const char* kQuery = "w17 w423";

std::string word(int n) {
  return "w" + std::to_string(n);
}

std::vector<Segment> transcript(const std::string& document, const std::string& idPrefix,
                                std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, kVocabulary - 1);
  std::vector<Segment> segments;
  segments.reserve(kSegmentsPerDocument);
  for (int i = 0; i < kSegmentsPerDocument; ++i) {
    std::string text;
    for (int w = 0; w < kWordsPerSegment; ++w) text += (w ? " " : "") + word(pick(random));
    segments.push_back(Segment{.id = SegmentID(idPrefix + std::to_string(i)),
                               .documentID = DocumentID(document),
                               .idx = i,
                               .speaker = i % 2 ? "Others" : "You",
                               .tsStart = i * 5.0,
                               .tsEnd = i * 5.0 + 4.5,
                               .text = std::move(text)});
  }
  return segments;
}

// Built once per process in a temporary folder, removed at exit.
struct Library {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::unique_ptr<IndexDatabase> db;

  Library() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    file = folder / "tessary.sqlite";
    db = std::make_unique<IndexDatabase>(file);  // creates the schema

    // The rows are written as the service writes them, but in one
    // transaction without syncing: building the library is not what is measured.
    auto raw = sqlite::Connection::open(file.string());
    raw.executeScript("PRAGMA synchronous=OFF");
    sqlite::Transaction transaction(raw, sqlite::Transaction::Mode::immediate);
    sqlite::Statement document = raw.prepare(
        "INSERT INTO documents(id, json, created_at, updated_at, source_generation, transcript_revision) "
        "VALUES(?, ?, ?, ?, 2, 1)");
    sqlite::Statement segment = raw.prepare(
        "INSERT INTO segments(id, document_id, idx, speaker, ts_start, ts_end, text, json) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite::Statement text = raw.prepare("INSERT INTO fts_segments(segment_id, text) VALUES(?, ?)");
    std::mt19937 random(7);
    for (int d = 0; d < kDocuments; ++d) {
      const std::string id = "doc_" + std::to_string(d);
      const Document record{.id = DocumentID(id),
                            .kind = DocumentKind::meeting,
                            .source = CaptureSource::live,
                            .title = "Meeting " + std::to_string(d),
                            .lang = {},
                            .createdAt = Date::fromReferenceSeconds(d),
                            .updatedAt = Date::fromReferenceSeconds(d),
                            .contentHash = ""};
      document.bindAll(record.id, json::encodeText(record), record.createdAt.unixSeconds(),
                       record.updatedAt.unixSeconds());
      document.run();
      document.reset();
      for (const Segment& s : transcript(id, id + "_seg_", random)) {
        segment.bindAll(s.id, s.documentID, s.idx, s.speaker, s.tsStart, s.tsEnd, s.text,
                        json::encodeText(s));
        segment.run();
        segment.reset();
        text.bindAll(s.id, s.text);
        text.run();
        text.reset();
      }
    }
    transaction.commit();
  }
  ~Library() {
    db.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Library& library() {
  static Library shared;
  return shared;
}

void BM_SearchText(benchmark::State& state) {
  IndexDatabase& db = *library().db;
  std::size_t hits = 0;
  for (auto _ : state) {
    auto ids = db.searchText(kQuery);
    hits = ids.size();
    benchmark::DoNotOptimize(ids);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchText)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_SearchTextInDocument(benchmark::State& state) {
  IndexDatabase& db = *library().db;
  const DocumentID document("doc_1234");
  for (auto _ : state) benchmark::DoNotOptimize(db.searchText("w17", document));
}
BENCHMARK(BM_SearchTextInDocument)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same query on its own connection: one prepared statement, stepped to the end.
void BM_SearchTextBareStatement(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(library().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT segment_id FROM fts_segments WHERE fts_segments MATCH ?", -1, &statement,
                     nullptr);
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<std::string> ids;
    sqlite3_bind_text(statement, 1, kQuery, -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW)
      ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
    hits = ids.size();
    benchmark::DoNotOptimize(ids);
  }
  state.counters["hits"] = static_cast<double>(hits);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}
BENCHMARK(BM_SearchTextBareStatement)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One write transaction: 200 old segments out, 200 new ones in, with their
// full-text rows and the provenance carry-over.
void BM_ReplaceSegments(benchmark::State& state) {
  IndexDatabase& db = *library().db;
  const std::string document = "doc_42";
  std::mt19937 random(11);
  const std::vector<Segment> versions[2] = {transcript(document, "doc_42_a_", random),
                                            transcript(document, "doc_42_b_", random)};
  int next = 0;
  for (auto _ : state) {
    db.replaceSegments(DocumentID(document), versions[next]);
    next = 1 - next;
  }
  state.SetItemsProcessed(state.iterations() * kSegmentsPerDocument);
}
BENCHMARK(BM_ReplaceSegments)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// --- Retrieval rows: chunk and turn full-text search, the vector-search pool
// (every served chunk with its embedding) and one document's chunk rebuild, on
// 500 documents of 20 chunks (60 words, 512-dimensional embeddings) and 20
// turns each.
namespace {

constexpr int kRetrievalDocuments = 500;
constexpr int kChunksPerDocument = 20;
constexpr int kWordsPerChunk = 60;
constexpr int kEmbeddingDimensions = 512;
// The memory engine's form: a disjunction of quoted terms, limit 20.
constexpr const char* kRetrievalQuery = "\"w17\" OR \"w423\"";

std::vector<ChunkRow> chunkRows(const std::string& document, std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, kVocabulary - 1);
  std::uniform_real_distribution<float> component(-1, 1);
  std::vector<ChunkRow> rows;
  for (int i = 0; i < kChunksPerDocument; ++i) {
    ChunkRow row;
    row.id = document + "_chunk_" + std::to_string(i);
    row.schemaVersion = 1;
    row.documentID = document;
    row.docKind = "meeting";
    row.sourceHash = "hash";
    row.idx = i;
    for (int w = 0; w < kWordsPerChunk; ++w) row.text += (w ? " " : "") + word(pick(random));
    row.indexText = row.text;
    row.contextText = row.text;
    row.segmentIDs = {document + "_seg_" + std::to_string(i)};
    row.speakers = {"You", "Others"};
    row.embedding = std::vector<float>(kEmbeddingDimensions);
    for (float& value : *row.embedding) value = component(random);
    row.embVersion = "contextual-1";
    row.embDim = kEmbeddingDimensions;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TurnRow> turnRows(const std::vector<ChunkRow>& chunks) {
  std::vector<TurnRow> turns;
  for (const ChunkRow& chunk : chunks) {
    turns.push_back(TurnRow{.id = chunk.id + "_turn",
                            .documentID = chunk.documentID,
                            .idx = chunk.idx,
                            .speaker = "You",
                            .text = chunk.text,
                            .contextText = chunk.text});
  }
  return turns;
}

struct RetrievalLibrary {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::unique_ptr<IndexDatabase> db;

  RetrievalLibrary() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    file = folder / "tessary.sqlite";
    db = std::make_unique<IndexDatabase>(file);
    std::mt19937 random(5);
    for (int d = 0; d < kRetrievalDocuments; ++d) {
      const DocumentID id("doc_" + std::to_string(d));
      db->upsert(Document{.id = id,
                          .kind = DocumentKind::meeting,
                          .source = CaptureSource::live,
                          .title = "Meeting " + std::to_string(d),
                          .lang = {},
                          .createdAt = Date::fromReferenceSeconds(d),
                          .updatedAt = Date::fromReferenceSeconds(d),
                          .contentHash = ""});
      const std::vector<ChunkRow> chunks = chunkRows(id.rawValue(), random);
      db->replaceTurns(id, 1, turnRows(chunks));
      // Every other document is chunked, so half the turns stay served.
      if (d % 2 == 0) db->replaceChunks(id, 1, chunks);
    }
  }
  ~RetrievalLibrary() {
    db.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

RetrievalLibrary& retrievalLibrary() {
  static RetrievalLibrary shared;
  return shared;
}

void BM_ChunkFTS(benchmark::State& state) {
  IndexDatabase& db = *retrievalLibrary().db;
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = db.chunkFTS(kRetrievalQuery, 20);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ChunkFTS)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// --- The same chunk and turn searches as bare prepared statements on their
// own connection to the same file, so the service's share (its lock, the read
// transaction, the statement cache, the lookup of columns by name, building
// the row structs with their decoded lists and vectors) can be read off
// against the query itself. The SQL text is the one the service builds for no
// kind filter and no interval; the bound values are the same; each row reads
// the same columns with the same calls (NULL checked, text copied, the
// embedding's bytes turned into floats), but the JSON lists of a chunk are
// kept as text.

struct BareColumns {
  sqlite3_stmt* statement;
  // Indexes looked up once by name, as the service does per statement.
  int index(const char* name) const {
    for (int i = 0, n = sqlite3_column_count(statement); i < n; ++i)
      if (std::string_view(sqlite3_column_name(statement, i)) == name) return i;
    throw std::runtime_error(std::string("no column ") + name);
  }
  bool isNull(int i) const { return sqlite3_column_type(statement, i) == SQLITE_NULL; }
  std::optional<std::string> text(int i) const {
    if (isNull(i)) return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
  }
  std::optional<std::int64_t> int64(int i) const {
    if (isNull(i)) return std::nullopt;
    return sqlite3_column_int64(statement, i);
  }
  std::optional<double> real(int i) const {
    if (isNull(i)) return std::nullopt;
    return sqlite3_column_double(statement, i);
  }
  std::optional<std::vector<float>> floats(int i) const {
    const void* data = sqlite3_column_blob(statement, i);
    const int size = sqlite3_column_bytes(statement, i);
    if (!data || size <= 0) return std::nullopt;
    std::vector<float> vector(static_cast<std::size_t>(size) / 4);
    std::memcpy(vector.data(), data, vector.size() * 4);
    return vector;
  }
};

// Opens the file read-only and prepares `sql`; false (with the benchmark
// marked as failed) when either step fails.
bool openBare(benchmark::State& state, const std::filesystem::path& file, const char* sql, sqlite3** db,
              sqlite3_stmt** statement) {
  if (sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(*db, sql, -1, statement, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(*db));
    sqlite3_finalize(*statement);
    sqlite3_close(*db);
    return false;
  }
  return true;
}

struct BareChunk {
  std::optional<std::string> id, documentID, text, contextText, docKind, sourceHash, indexText, segmentIDs,
      speakers, embVersion;
  std::optional<std::int64_t> schemaVersion, idx, embDim;
  std::optional<double> tsStart, tsEnd, docCreatedAt, rank;
  std::optional<std::vector<float>> embedding;
};

void BM_ChunkFTSBareStatement(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (!openBare(state, retrievalLibrary().file,
                "SELECT c.*, d.created_at AS doc_created_at, bm25(fts_chunks) AS rank FROM fts_chunks f "
                "JOIN chunks c ON c.id = f.chunk_id JOIN documents d ON d.id = c.document_id "
                "WHERE fts_chunks MATCH ? AND c.valid = 1 AND c.built_generation = d.source_generation "
                "ORDER BY rank LIMIT ?",
                &db, &statement))
    return;
  const BareColumns columns{statement};
  const int id = columns.index("id"), documentID = columns.index("document_id"), text = columns.index("text"),
            contextText = columns.index("context_text"), schemaVersion = columns.index("schema_version"),
            docKind = columns.index("doc_kind"), sourceHash = columns.index("source_hash"),
            idx = columns.index("idx"), indexText = columns.index("index_text"),
            segmentIDs = columns.index("segment_ids"), tsStart = columns.index("ts_start"),
            tsEnd = columns.index("ts_end"), speakers = columns.index("speakers"),
            embedding = columns.index("embedding"), embVersion = columns.index("emb_ver"),
            embDim = columns.index("emb_dim"), docCreatedAt = columns.index("doc_created_at"),
            rank = columns.index("rank");
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<BareChunk> found;
    sqlite3_bind_text(statement, 1, kRetrievalQuery, -1, SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, 20);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      found.push_back(BareChunk{.id = columns.text(id),
                                .documentID = columns.text(documentID),
                                .text = columns.text(text),
                                .contextText = columns.text(contextText),
                                .docKind = columns.text(docKind),
                                .sourceHash = columns.text(sourceHash),
                                .indexText = columns.text(indexText),
                                .segmentIDs = columns.text(segmentIDs),
                                .speakers = columns.text(speakers),
                                .embVersion = columns.text(embVersion),
                                .schemaVersion = columns.int64(schemaVersion),
                                .idx = columns.int64(idx),
                                .embDim = columns.int64(embDim),
                                .tsStart = columns.real(tsStart),
                                .tsEnd = columns.real(tsEnd),
                                .docCreatedAt = columns.real(docCreatedAt),
                                .rank = columns.real(rank),
                                .embedding = columns.floats(embedding)});
    }
    sqlite3_reset(statement);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}
BENCHMARK(BM_ChunkFTSBareStatement)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Turns of documents that have no served chunk.
void BM_TurnFTSExcludingChunked(benchmark::State& state) {
  IndexDatabase& db = *retrievalLibrary().db;
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = db.turnFTS(kRetrievalQuery, 20, std::nullopt, std::nullopt, true);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_TurnFTSExcludingChunked)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

struct BareTurn {
  std::optional<std::string> id, documentID, speaker, text, contextText, embVersion;
  std::optional<std::int64_t> idx;
  std::optional<double> tsStart, tsEnd, docCreatedAt, rank;
  std::optional<std::vector<float>> embedding;
};

// The statement of BM_TurnFTSExcludingChunked.
void BM_TurnFTSBareStatement(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (!openBare(state, retrievalLibrary().file,
                "SELECT t.*, d.created_at AS doc_created_at, bm25(fts_turns) AS rank FROM fts_turns "
                "JOIN turns t ON t.id = fts_turns.turn_id JOIN documents d ON d.id = t.document_id "
                "WHERE fts_turns MATCH ? AND t.valid = 1 AND t.built_generation = d.source_generation "
                "AND NOT EXISTS (SELECT 1 FROM chunks c WHERE c.document_id = t.document_id "
                "AND c.valid = 1 AND c.built_generation = d.source_generation) "
                "ORDER BY rank LIMIT ?",
                &db, &statement))
    return;
  const BareColumns columns{statement};
  const int id = columns.index("id"), documentID = columns.index("document_id"), idx = columns.index("idx"),
            speaker = columns.index("speaker"), tsStart = columns.index("ts_start"),
            tsEnd = columns.index("ts_end"), text = columns.index("text"),
            contextText = columns.index("context_text"), embedding = columns.index("embedding"),
            embVersion = columns.index("emb_ver"), docCreatedAt = columns.index("doc_created_at"),
            rank = columns.index("rank");
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<BareTurn> found;
    sqlite3_bind_text(statement, 1, kRetrievalQuery, -1, SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, 20);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      found.push_back(BareTurn{.id = columns.text(id),
                               .documentID = columns.text(documentID),
                               .speaker = columns.text(speaker),
                               .text = columns.text(text),
                               .contextText = columns.text(contextText),
                               .embVersion = columns.text(embVersion),
                               .idx = columns.int64(idx),
                               .tsStart = columns.real(tsStart),
                               .tsEnd = columns.real(tsEnd),
                               .docCreatedAt = columns.real(docCreatedAt),
                               .rank = columns.real(rank),
                               .embedding = columns.floats(embedding)});
    }
    sqlite3_reset(statement);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}
BENCHMARK(BM_TurnFTSBareStatement)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The pool of a vector search: 5,000 served chunks with their vectors.
void BM_AllChunks(benchmark::State& state) {
  IndexDatabase& db = *retrievalLibrary().db;
  std::size_t rows = 0;
  for (auto _ : state) {
    auto all = db.allChunks();
    rows = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_AllChunks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One write transaction: 20 chunks out, 20 in, with their full-text rows.
void BM_ReplaceChunks(benchmark::State& state) {
  IndexDatabase& db = *retrievalLibrary().db;
  const DocumentID document("doc_42");
  std::mt19937 random(13);
  const std::vector<ChunkRow> rows = chunkRows(document.rawValue(), random);
  for (auto _ : state) db.replaceChunks(document, 1, rows);
  state.SetItemsProcessed(state.iterations() * kChunksPerDocument);
}
BENCHMARK(BM_ReplaceChunks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
