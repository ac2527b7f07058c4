// The library's SQLite index: documents, transcript segments with their
// full-text rows and legacy vectors, generated outputs, the knowledge graph's
// tables, the retrieval rows (turns, chunks, document representations) and
// the chat store.
//
// A serialised service object: one connection per instance behind a private
// mutex, so requests run one at a time and callers wait. Every write is one
// `BEGIN IMMEDIATE` transaction with bound "?" arguments, committed only when
// all its statements succeeded; every multi-statement read is one read
// transaction, so it sees one state of the file. Several instances may be
// open on the same file (WAL, busy timeout).
//
// The operations are spread over one .cpp file per table family; each uses
// the private access helpers at the bottom of this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/ChatRecords.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/SourceSnapshot.h"
#include "Core/Files/FaultHook.h"
#include "Core/Json/Coding.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/IndexDatabase/ChatStoreError.h"
#include "Storage/IndexDatabase/ChunkRow.h"
#include "Storage/IndexDatabase/ChunkSearch.h"
#include "Storage/IndexDatabase/DocRepRow.h"
#include "Storage/IndexDatabase/DocumentReads.h"
#include "Storage/IndexDatabase/ExportContent.h"
#include "Storage/IndexDatabase/GraphTypes.h"
#include "Storage/IndexDatabase/IndexErrors.h"
#include "Storage/IndexDatabase/Sqlite.h"
#include "Storage/IndexDatabase/StaleWrite.h"
#include "Storage/IndexDatabase/TurnRow.h"

namespace tessary {

class IndexDatabase {
 public:
  using StaleWrite = indexdb::StaleWrite;
  using StaleGenerationError = indexdb::StaleGenerationError;
  using DocumentSource = indexdb::DocumentSource;
  using CaptureRow = indexdb::CaptureRow;
  using DocumentSummary = indexdb::DocumentSummary;
  using ReviewRead = indexdb::ReviewRead;
  using ReviewReadError = indexdb::ReviewReadError;
  using SegmentIntegrityError = indexdb::SegmentIntegrityError;
  using ClearAllError = indexdb::ClearAllError;
  using RowIntegrityError = indexdb::RowIntegrityError;
  using ExportContent = indexdb::ExportContent;

  // The database could not be opened or its schema could not be set up.
  // Nothing is opened in its place, so no write can succeed into a database
  // that vanishes with the instance.
  class OpenError : public std::runtime_error {
   public:
    OpenError(std::string path, std::string reason);
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

   private:
    std::string path_;
    std::string reason_;
  };

  // Called with a step name and the database path at the start of the
  // operations that name a step; throwing fails the operation with that very
  // error and nothing of it is written.
  using FaultInjector = files::FaultHook;

  // MARK: Location and opening

  // <data root>/index/tessary.sqlite, worked out once per process.
  static const std::filesystem::path& defaultURL();
  // Whether this process is a test process (then the production data is off limits).
  static bool isTesting();

  // The process-wide fault hook; absent unless a test sets it.
  static void setFaultInjector(FaultInjector injector);
  static void clearFaultInjector() { setFaultInjector(nullptr); }
  static FaultInjector faultInjector();

  // Opens (creating when missing) the database at `url`, or at `defaultURL()`
  // when absent, and ensures the whole schema. Throws `OpenError` when the
  // file cannot be opened or the schema cannot be set up. In a test process a
  // location inside the production data root stops the process.
  explicit IndexDatabase(std::optional<std::filesystem::path> url = std::nullopt);
  ~IndexDatabase();
  IndexDatabase(const IndexDatabase&) = delete;
  IndexDatabase& operator=(const IndexDatabase&) = delete;

  // The database file's path; readable without waiting.
  const std::string& path() const noexcept { return path_; }

  // MARK: Freshness

  // The document's counters before derived work reads its transcript. Throws
  // `StaleWrite` when the document is gone or being deleted.
  SourceSnapshot snapshot(const DocumentID& document);
  // `source_generation`, absent for no row or NULL.
  std::optional<std::int64_t> currentGeneration(const DocumentID& document);
  // Marks the document as being deleted; `StaleWrite` when it has no row.
  void beginDeleting(const DocumentID& document);
  // Clears the mark; never fails (a failure leaves the mark set).
  void clearDeleting(const DocumentID& document) noexcept;

  // MARK: Documents

  // Inserts or replaces the document (keeping the first created_at) and
  // advances its generation.
  void upsert(const Document& document);
  // Changes only the stored title (and `updatedAt` when given) of an existing
  // row and advances its generation; absent, with nothing written, when there
  // is no row. Hook "updateTitle".
  std::optional<Document> updateTitle(const DocumentID& id, const std::string& title,
                                      const std::optional<Date>& updatedAt = std::nullopt);
  // Absent for no row and for any failure.
  std::optional<Document> document(const DocumentID& id);
  // Absent for no row; a failed read or decoding throws. Hook "documentRead".
  std::optional<Document> documentStrict(const DocumentID& id);
  // Newest first; empty on any failure.
  std::vector<DocumentID> allDocumentIDs();
  // Newest first; a failure throws. Hook "documentsRead".
  std::vector<DocumentID> allDocumentIDsStrict();
  // The document with its transcript for the indexers. Hook "loadSource".
  DocumentSource loadSource(const DocumentID& id);
  // Documents created strictly after `since`, newest first; undecodable rows
  // are left out. Throws `ReviewReadError`. Hook "reviewCaptures".
  std::vector<CaptureRow> captures(Date since);
  // Throws `ReviewReadError`. Hook "reviewRead".
  ReviewRead reviewRead(Date since);

  // MARK: Deleting and compacting

  // Removes the document with every row derived from it (segments and their
  // full-text, vector and provenance rows, turns, chunks, the document
  // representation, outputs). Hook "deleteDocument".
  void deleteDocument(const DocumentID& id);
  // Removes the node, every edge it starts or ends, and its provenance.
  void deleteNode(const NodeID& id);
  // Removes every provenance row whose JSON refID is `refID`.
  void deleteProvenanceByRefID(std::string_view refID);
  // Removes the provenance row with that id.
  void deleteProvenanceByID(std::string_view id);
  // VACUUM, outside any transaction.
  void compact();
  // Empties all sixteen tables in one transaction, then compacts; a failed
  // compaction throws `ClearAllError` (the rows are gone all the same).
  void clearAll();

  // MARK: Segments

  // Replaces the document's transcript, carrying provenance over to the new
  // segment that overlaps each old one most. Guarded by `ifCurrent` when
  // given. Hook "replaceSegments".
  void replaceSegments(const DocumentID& document, const std::vector<Segment>& segments,
                       const std::optional<SourceSnapshot>& ifCurrent = std::nullopt);
  // Appends (or overwrites by id) segments; advances the counters of every
  // document touched once. Hook "insertSegments".
  void insert(const std::vector<Segment>& segments);
  // The document's segments in idx order, optionally one speaker's (exact
  // match). Strict: a bad row fails the read. Hook "segmentsRead".
  std::vector<Segment> segments(const DocumentID& document,
                                const std::optional<std::string>& speaker = std::nullopt);
  // Strict read by id, in database order. Hook "segmentsRead".
  std::vector<Segment> segmentsStrict(const std::vector<SegmentID>& ids);
  // Lenient read by id: undecodable rows are skipped, a failed read gives none.
  std::vector<Segment> segments(const std::vector<SegmentID>& ids);

  struct TalkTime {
    std::string speaker;
    double seconds = 0;
    bool operator==(const TalkTime&) const = default;
  };
  // Seconds per speaker, largest first.
  std::vector<TalkTime> talkTime(const DocumentID& document);
  // Segment ids whose text matches the FTS5 expression `query` (used as
  // given), optionally within one document. Empty on any failure.
  std::vector<SegmentID> searchText(std::string_view query,
                                    const std::optional<DocumentID>& documentID = std::nullopt);

  // MARK: Legacy segment vectors

  // Stores or replaces the segment's vector; failures are logged only.
  void upsert(const std::vector<float>& vector, const SegmentID& segment);
  // The k segments most similar by cosine, most similar first.
  std::vector<SegmentID> knn(const std::vector<float>& query, std::size_t k);

  // MARK: Outputs

  // Stores the output (guarded by `ifCurrent` when given, which also stamps
  // its transcript revision); a summary advances the document's generation.
  // Hook "upsertOutput".
  void upsert(const Output& output, const std::optional<SourceSnapshot>& ifCurrent = std::nullopt);
  // Whether a row was deleted. Hook "deleteOutput".
  bool deleteOutput(const OutputID& id);
  // The document's outputs, oldest created_at first. Hook "outputsRead".
  std::vector<Output> outputs(const DocumentID& document);

  // MARK: Export

  // One consistent, strict read of everything the data export writes. Hook "exportContent".
  ExportContent exportContent(bool transcripts, bool outputs, bool memory,
                              const std::optional<std::string>& documentID = std::nullopt);

  // MARK: Graph rows

  // The JSON text of a record, as every graph row's json column holds it.
  template <class T>
  static std::string encodeJSONString(const T& value) {
    return json::encodeText(value);
  }

  // Strict readers of graph rows (columns read by name; NULL and absent are
  // alike). Throw `RowIntegrityError` or the JSON decoder's error.
  static Node decodeNodeRow(const sqlite::Row& row, std::string_view table = "nodes");
  static Edge decodeEdgeRow(const sqlite::Row& row);
  // The provenance row must cite a node.
  static Provenance decodeNodeProvenanceRow(const sqlite::Row& row);

  // --- Graph operations (nodes, edges, provenance, extraction plans) ---
  // Every write below is one write transaction and every read one read
  // transaction. The plain columns of a graph row (nodes.type, edges.src and
  // dst, provenance.segment_id) are kept equal to its JSON by every write.
  using PersonError = indexdb::PersonError;
  using ExtractionError = indexdb::ExtractionError;
  using CommitmentCreation = indexdb::CommitmentCreation;
  using CommitmentMerge = indexdb::CommitmentMerge;
  using PeopleRead = indexdb::PeopleRead;
  using PersonCreation = indexdb::PersonCreation;
  using PersonMerge = indexdb::PersonMerge;
  // Changes a node in place inside the write transaction; throwing cancels
  // the write. It must leave `id` unchanged.
  using NodeEditor = std::function<void(Node&)>;

  // MARK: Graph rows

  // Inserts the node or replaces its JSON and type. Encoding fails before the transaction.
  void upsert(const Node& node);
  // Reads, edits and rewrites the node; absent when there is no row (the
  // editor is then not called) or the row vanished. Hook "mutateNode".
  std::optional<Node> mutateNode(const NodeID& id, const NodeEditor& edit);
  // Absent for no row and for any failure.
  std::optional<Node> node(const NodeID& id);
  // Undecodable rows are skipped; a failed read gives none.
  std::vector<Node> allNodes();
  // A row that does not decode fails the read. Hook "nodesRead".
  std::vector<Node> allNodesStrict();
  // Inserts the edge or replaces its JSON and endpoints.
  void upsert(const Edge& edge);
  std::vector<Edge> allEdges();
  // Hook "edgesRead".
  std::vector<Edge> allEdgesStrict();
  // Inserts the row or replaces its JSON and segment.
  void insert(const Provenance& provenance);
  // Inserts unless the record is already cited in that segment; whether a
  // row was inserted. An id stored for another citation fails.
  bool insertProvenanceIfAbsent(const Provenance& provenance);
  // Hook "allProvenance".
  std::vector<Provenance> allProvenance();

  // MARK: Commitments (party edges: owed_by / owed_to from the commitment to a person)

  // `mutateNode` that then rebuilds the commitment's party edges. Hook "mutateNode".
  std::optional<Node> mutateCommitment(const NodeID& id, const NodeEditor& edit);
  // Adds the commitment, or reuses the first open one (by id) with the same
  // identity key in the user's calendar; cites `anchor` once; rebuilds the
  // party edges. `ReviewReadError` for a node that is not a commitment.
  // Hooks "createCommitment", "createCommitmentProvenance", "createCommitmentEdges".
  CommitmentCreation createCommitment(const Node& node,
                                      const std::optional<SegmentID>& anchor = std::nullopt);
  // Folds the commitments into the survivor, moving their citations and
  // edges; ids without a row are skipped. Hook "mergeCommitments".
  CommitmentMerge mergeCommitments(const NodeID& survivor, const std::vector<NodeID>& absorbing);

  // MARK: People

  // Nodes, edges, node citations, segments and documents in one read.
  // Citations of edges are left out (and logged). Failures other than
  // `ReviewReadError` and `RowIntegrityError` become `ReviewReadError`. Hook "peopleRead".
  PeopleRead peopleRead();
  // Folds the entry into the one known person it could be, or inserts it;
  // `PersonError` when it could be several or is not a person. Hook "createPerson".
  PersonCreation createPerson(const Node& node);
  // New label (blank-trimmed; the old one kept as an alias) and role ("" removes
  // it); absent for no row. `PersonError::nameTaken` when another person answers
  // to the label. Hook "renamePerson".
  std::optional<Node> renamePerson(const NodeID& id, const std::optional<std::string>& label,
                                   const std::optional<std::string>& role);
  // Replaces the aliases (the label first, blank and repeated ones dropped);
  // absent for no row. Hook "setPersonAliases".
  std::optional<Node> setPersonAliases(const NodeID& id, const std::vector<std::string>& aliases);
  // The label and non-blank aliases; absent for no row.
  std::optional<std::vector<std::string>> personSurfaces(const NodeID& id);
  // Normal form of every name people answer to -> ids of those people. Hook "personSurfaceOwners".
  std::map<std::string, std::set<std::string>> personSurfaceOwners();
  // Whether any node has the id.
  bool personExists(const NodeID& id);
  // Folds the people into the survivor (names, details, citations, edges) and
  // points the commitments and facts that named them at the survivor's label.
  // Hook "mergePeople".
  PersonMerge mergePeople(const NodeID& survivor, const std::vector<NodeID>& absorbing);

  // MARK: Extraction

  // Applies the plan in one write transaction, deletions first; with
  // `ifCurrent`, only while the document's transcript revision is the
  // snapshot's (`StaleWrite` otherwise, nothing written).
  void applyExtraction(const ExtractionPlan& plan,
                       const std::optional<SourceSnapshot>& ifCurrent = std::nullopt,
                       bool failAfterDeletes = false);
  // The same, refused with `ExtractionError::graphChanged` (nothing written)
  // when any graph row changed since `graphRevision()` gave `ifGraphRevision`.
  void applyExtraction(const ExtractionPlan& plan, const std::optional<SourceSnapshot>& ifCurrent,
                       std::int64_t ifGraphRevision);
  // Raised by every write of a node, edge or provenance row, in any process.
  std::int64_t graphRevision();
  // --- end of graph operations ---

  // --- Retrieval rows and the chat store (chunks, document representations, turns, chats) ---
  using ChatStoreError = indexdb::ChatStoreError;

  // Retrieval rows (chunks, document representations, turns) are rebuilt whole
  // per document for the generation their indexer read, and served only while
  // valid and built for the document's current generation. The rebuilds throw
  // `StaleGenerationError` (nothing written) when the generation moved on.
  // Serving reads never throw: a failure gives the empty result and a log line.
  // The FTS searches take an FTS5 match expression, bound as a parameter;
  // build it from user text with `fts::anyOf` / `fts::quotedTerm`.

  // MARK: Chunks

  // Replaces all of the document's chunk rows and their full-text rows. Hook "replaceChunks".
  void replaceChunks(const DocumentID& document, std::int64_t generation, const std::vector<ChunkRow>& rows);
  // Marks the document's chunks as not served and drops its representation. Hook "quarantineChunks".
  void quarantineChunks(const DocumentID& document);
  // Deletes the document's chunks and representation. Hook "dropChunks".
  void dropChunks(const DocumentID& document);
  // True when the document has chunk rows and every one is valid, built for
  // `generation` and `schemaVersion`, embedded and (when given) from `sourceHash`.
  bool indexIsCurrent(const DocumentID& document, std::int64_t generation, std::int64_t schemaVersion,
                      const std::optional<std::string>& sourceHash);
  // Documents with at least one served chunk.
  std::set<std::string> chunkedDocumentIDs();
  // Documents with non-blank segments whose chunks are not current for their
  // entry in `sourceHashes` (or that have no entry).
  std::vector<DocumentID> documentsNeedingChunks(std::int64_t schemaVersion,
                                                 const std::map<std::string, std::string>& sourceHashes);
  // Every served chunk, embedded or not.
  std::vector<ChunkRow> allChunks();
  // The document's served chunks by idx.
  std::vector<ChunkRow> chunks(const DocumentID& document);
  // The served chunks within `radius` of `idx`, the one at `idx` excluded, by idx.
  std::vector<ChunkRow> neighborChunks(const std::string& documentID, std::int64_t idx, std::int64_t radius);
  // Served chunks matching `query`, best bm25 rank first.
  std::vector<RankedRow<ChunkRow>> chunkFTS(const std::string& query, std::int64_t limit,
                                            const DocumentKindFilter& kinds = std::nullopt,
                                            const std::optional<SearchInterval>& interval = std::nullopt);
  // Rows per embedding version over all rows; no version counts as "none".
  std::map<std::string, std::int64_t> chunkEmbVersionCounts();
  // All of the document's chunk rows, served or not.
  std::int64_t chunkCount(const DocumentID& document);

  // MARK: Document representations

  // Replaces the document's representation. Hook "replaceDocRep".
  void replaceDocRep(const DocumentID& document, std::int64_t generation, const DocRepRow& row);
  // Hook "dropDocRep".
  void dropDocRep(const DocumentID& document);
  // Every served representation, embedded or not.
  std::vector<DocRepRow> allDocReps();
  std::vector<RankedRow<DocRepRow>> docRepFTS(const std::string& query, std::int64_t limit,
                                              const DocumentKindFilter& kinds = std::nullopt,
                                              const std::optional<SearchInterval>& interval = std::nullopt);
  // True when a valid row exists for `generation`, `schemaVersion` and (when
  // given) `sourceHash`; no embedding is required.
  bool docRepIsCurrent(const DocumentID& document, std::int64_t generation, std::int64_t schemaVersion,
                       const std::optional<std::string>& sourceHash);
  // Documents with served, embedded chunks whose representation is not current.
  std::vector<DocumentID> documentsNeedingDocReps(std::int64_t schemaVersion,
                                                  const std::map<std::string, std::string>& sourceHashes);
  DocRepStats docRepStats();

  // MARK: Turns

  // Replaces all of the document's turns and their full-text rows. Hook "replaceTurns".
  void replaceTurns(const DocumentID& document, std::int64_t generation, const std::vector<TurnRow>& rows);
  // Marks the document's turns as not served. Hook "quarantineTurns".
  void quarantineTurns(const DocumentID& document);
  // Served turns matching `query`, best bm25 rank first. With
  // `excludeChunkedDocuments`, documents that have a served chunk contribute none.
  std::vector<RankedRow<TurnRow>> turnFTS(const std::string& query, std::int64_t limit,
                                          const DocumentKindFilter& kinds = std::nullopt,
                                          const std::optional<SearchInterval>& interval = std::nullopt,
                                          bool excludeChunkedDocuments = false);
  // Every served turn, by document id and idx.
  std::vector<TurnRow> allTurns();
  // Stores the embedding and its version; with `ifContextText`, only while the
  // row still holds that context text. Whether a row changed (false on failure).
  bool updateTurnEmbedding(const std::string& id, const std::optional<std::vector<float>>& embedding,
                           const std::string& version, const std::optional<std::string>& ifContextText);
  // Rows per embedding version over all rows; no version counts as "legacy".
  std::map<std::string, std::int64_t> turnEmbVersionCounts();
  // All of the document's turn rows, served or not.
  std::int64_t turnCount(const DocumentID& document);

  // MARK: Chat store (every operation throws `ChatStoreError`)

  // Most recently updated first.
  std::vector<ChatThreadRecord> chatThreads();
  // The thread's messages, oldest first; none for an unknown thread.
  std::vector<ChatRecord> chatMessages(const std::string& thread);
  // `threadExists` when the id is taken.
  void createChatThread(const std::string& id, const std::string& title, Date createdAt);
  // Whether a thread was renamed; its updated_at is kept.
  bool renameChatThread(const std::string& id, const std::string& title);
  // Stores (or overwrites by id) the message and moves the thread's updated_at to its creation time.
  void appendChatMessage(const ChatRecord& message);
  // Rewrites a message of the thread (its scope, role and creation time kept) and
  // moves the thread's updated_at to now.
  void updateChatMessage(const std::string& id, const std::string& thread, const std::string& text,
                         const std::optional<std::string>& citationsJSON, ChatMessageStatus status,
                         bool degraded, const std::optional<std::string>& failureReason);
  // Stores a question with its pending answer as one turn; true when the
  // thread held no messages before.
  bool beginChatTurn(const ChatThreadRecord& thread, bool createThread, const ChatRecord& question,
                     const ChatRecord& pendingAnswer);
  // Stores a finished question and answer in one step.
  void writeChatExchange(const ChatThreadRecord& thread, bool createThread, const ChatRecord& question,
                         const ChatRecord& answer);
  // Deletes the thread's messages and the thread; whether a thread row was deleted.
  bool deleteChatThread(const std::string& id);
  // --- end of retrieval rows and the chat store ---

 private:
  // MARK: Access helpers for the operations' .cpp files.
  //
  // Each takes the instance's lock for the whole body, so a body must never
  // call a public operation of this class (that would wait on itself).

  // Runs the process-wide fault hook, when set, for `step`.
  void runFaultHook(std::string_view step) const;

  void applyExtraction(const ExtractionPlan& plan, const std::optional<SourceSnapshot>& ifCurrent,
                       bool failAfterDeletes, std::optional<std::int64_t> ifGraphRevision);

  // One write transaction (BEGIN IMMEDIATE): committed when `body` returns,
  // rolled back when it throws. With a step, the hook runs inside the
  // transaction before the body.
  template <class Body>
  auto write(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&>;
  template <class Body>
  auto write(std::string_view step, Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&>;

  // One read transaction: every statement of `body` sees the same state.
  // With a step, the hook runs first.
  template <class Body>
  auto read(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&>;
  template <class Body>
  auto read(std::string_view step, Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&>;

  // Statements that must run outside any transaction (VACUUM).
  template <class Body>
  auto outsideTransaction(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&>;

  template <class Body>
  auto inTransaction(sqlite::Transaction::Mode mode, std::string_view step, Body& body)
      -> std::invoke_result_t<Body&, sqlite::Connection&>;

  // The schema: creation batch and additive migrations, in one transaction.
  static void ensureSchema(sqlite::Connection& db);

  // The stale-write guard, inside the caller's write transaction and before
  // its first write: the snapshot's document must exist, not be being
  // deleted, and still have the snapshot's transcript revision. The
  // generation is not compared.
  static void requireCurrent(sqlite::Connection& db, const SourceSnapshot& snapshot);
  // source_generation + 1, then transcript_revision + 1; no row changes nothing.
  static void bumpGenerationAndRevision(sqlite::Connection& db, const DocumentID& document);
  // The generation check of the retrieval rebuilds: throws
  // `StaleGenerationError` unless the document's source_generation is `expected`.
  static void requireGeneration(sqlite::Connection& db, const DocumentID& document, std::int64_t expected);

  std::string path_;
  std::mutex mutex_;
  std::optional<sqlite::Connection> db_;
};

// MARK: - Access helper definitions

template <class Body>
auto IndexDatabase::inTransaction(sqlite::Transaction::Mode mode, std::string_view step, Body& body)
    -> std::invoke_result_t<Body&, sqlite::Connection&> {
  sqlite::Transaction transaction(*db_, mode);
  if (!step.empty()) runFaultHook(step);
  if constexpr (std::is_void_v<std::invoke_result_t<Body&, sqlite::Connection&>>) {
    body(*db_);
    transaction.commit();
  } else {
    auto result = body(*db_);
    transaction.commit();
    return result;
  }
}

template <class Body>
auto IndexDatabase::write(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&> {
  std::lock_guard lock(mutex_);
  return inTransaction(sqlite::Transaction::Mode::immediate, {}, body);
}

template <class Body>
auto IndexDatabase::write(std::string_view step, Body&& body)
    -> std::invoke_result_t<Body&, sqlite::Connection&> {
  std::lock_guard lock(mutex_);
  return inTransaction(sqlite::Transaction::Mode::immediate, step, body);
}

template <class Body>
auto IndexDatabase::read(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&> {
  std::lock_guard lock(mutex_);
  return inTransaction(sqlite::Transaction::Mode::deferred, {}, body);
}

template <class Body>
auto IndexDatabase::read(std::string_view step, Body&& body)
    -> std::invoke_result_t<Body&, sqlite::Connection&> {
  std::lock_guard lock(mutex_);
  runFaultHook(step);
  return inTransaction(sqlite::Transaction::Mode::deferred, {}, body);
}

template <class Body>
auto IndexDatabase::outsideTransaction(Body&& body) -> std::invoke_result_t<Body&, sqlite::Connection&> {
  std::lock_guard lock(mutex_);
  return body(*db_);
}

}  // namespace tessary
