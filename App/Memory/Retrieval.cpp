#include "App/Memory/Retrieval.h"

#include <chrono>
#include <cstdlib>

#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/EmbeddingSpace.h"
#include "App/Memory/Fusion.h"
#include "App/Memory/Orderings.h"
#include "App/Memory/Passages.h"
#include "App/Memory/QuestionWords.h"
#include "Core/Json/RawValue.h"
#include "Core/Text/TextNormalizer.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::int64_t kCandidateLimit = 20;
constexpr std::int64_t kDocumentLimit = 10;
constexpr std::size_t kDeepeningDocuments = 4;
constexpr std::size_t kChunksPerDeepenedDocument = 3;
constexpr std::size_t kDeepenedKept = 2;

// Scope test of a row: inside the plan's interval and of a wanted kind.
struct Scope {
  std::optional<DateInterval> interval;
  const std::optional<std::set<std::string>>* kinds = nullptr;
  std::map<std::string, std::string> kindOfDocument;
  const std::optional<std::string>* document = nullptr;

  bool passes(const std::string& documentID, const std::string& docKind, Date created) const {
    if (*document && **document != documentID) return false;
    if (interval && !interval->contains(created)) return false;
    if (!*kinds) return true;
    if (!docKind.empty()) return (*kinds)->contains(docKind);
    const auto it = kindOfDocument.find(documentID);
    return it != kindOfDocument.end() && (*kinds)->contains(it->second);
  }
};

// The storage interval's end is exclusive; ours includes it.
std::optional<SearchInterval> searchInterval(const std::optional<DateInterval>& interval) {
  if (!interval) return std::nullopt;
  return SearchInterval{interval->start, interval->end.adding(1e-6)};
}

bool sameFamily(const std::optional<std::string>& label, const std::string& family) {
  const auto f = embeddingSpaceFamily(label);
  return f && *f == family;
}

std::vector<RetrievedChunk> asChunks(std::vector<ChunkRow> rows) {
  std::vector<RetrievedChunk> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back({std::move(row), 0});
  return out;
}

}  // namespace

bool deepeningDisabled() {
  static const bool disabled = [] {
    const char* value = std::getenv("TESSARY_NO_DEEPENING");
    return value && std::string_view(value) == "1";
  }();
  return disabled;
}

void orderNewestFirst(std::vector<RetrievedChunk>& chunks) { stableOrder(chunks, newestChunkPrecedes); }

std::vector<RetrievedChunk> retrieve(RetrievalSources sources, const RetrievalRequest& request) {
  IndexDatabase& index = sources.index;
  const TemporalPlan plan =
      request.plan ? *request.plan
                   : memory::plan(request.query, std::nullopt, Date::fromSystemClock(std::chrono::system_clock::now()),
                                  sources.calendar);

  // 1. Filters.
  Scope scope;
  scope.kinds = &request.kinds;
  scope.document = &request.document;
  if (plan.scope) scope.interval = plan.scope->interval;
  if (request.kinds)
    for (const auto& id : index.allDocumentIDs())
      if (const auto document = index.document(id)) scope.kindOfDocument[id.rawValue()] = std::string(rawValue(document->kind));
  const auto interval = searchInterval(scope.interval);
  const DocumentKindFilter kindFilter = request.kinds;

  // 2. Search text.
  const std::string stripped = stripping(request.query, plan.strip);
  const auto expression = ftsQuery(TextNormalizer::forSearch(stripped));

  // 3. Full-text list.
  std::vector<ChunkRow> ftsList;
  if (expression) {
    std::vector<ChunkRow> chunkHits;
    for (auto& hit : index.chunkFTS(*expression, kCandidateLimit, kindFilter, interval)) chunkHits.push_back(std::move(hit.row));
    std::vector<TurnRow> turnHits;
    for (auto& hit : index.turnFTS(*expression, kCandidateLimit, kindFilter, interval, true))
      turnHits.push_back(std::move(hit.row));
    std::vector<ChunkRow> merged;
    if (!turnHits.empty()) {
      for (auto& fused : fuse({asChunks(std::move(chunkHits)), asChunks(legacyChunks(index, turnHits))}, kCandidateLimit))
        merged.push_back(std::move(fused.row));
    } else {
      if (chunkHits.size() > static_cast<std::size_t>(kCandidateLimit)) chunkHits.resize(kCandidateLimit);
      merged = std::move(chunkHits);
    }
    for (auto& row : merged)
      if (scope.passes(row.documentID, row.docKind, row.docCreatedAt)) ftsList.push_back(std::move(row));
  }

  // 4–5. Query vector and vector list.
  sources.embedder.prepare();
  std::vector<ChunkRow> vectorList;
  const auto queryVector = sources.embedder.embedQuery(stripped);
  const auto queryFamily = queryVector ? embeddingSpaceFamily(queryVector->label) : std::nullopt;
  if (queryVector && queryFamily && !queryFamily->empty()) {
    std::vector<SimilarChunk> candidates;
    for (auto& row : allPassages(index)) {
      if (!scope.passes(row.documentID, row.docKind, row.docCreatedAt)) continue;
      if (!row.embedding || !sameFamily(row.embVersion, *queryFamily)) continue;
      // A vector of another length lies in another space: it cannot be compared.
      if (row.embedding->size() != queryVector->vector.size()) continue;
      const double sim = cosine(queryVector->vector, *row.embedding);
      if (sim < 0) continue;
      candidates.push_back({std::move(row), sim});
    }
    stableOrder(candidates, vectorCandidatePrecedes);
    for (std::size_t i = 0; i < candidates.size() && i < static_cast<std::size_t>(kCandidateLimit); ++i)
      vectorList.push_back(std::move(candidates[i].row));
  }

  // 6–7. Deepening.
  std::vector<ChunkRow> deepened;
  if (!deepeningDisabled()) {
    std::map<std::string, double> documentScores;
    if (expression) {
      const auto reps = index.docRepFTS(*expression, kDocumentLimit, kindFilter, interval);
      for (std::size_t i = 0; i < reps.size(); ++i)
        if (!request.document || *request.document == reps[i].row.documentID)
          documentScores[reps[i].row.documentID] += 1.0 / (kFusionOffset + static_cast<double>(i));
    }
    const auto again = sources.embedder.embedQuery(stripped);
    const auto family = again ? embeddingSpaceFamily(again->label) : std::nullopt;
    const bool embedded = again && family && !family->empty();
    if (embedded) {
      std::vector<ScoredKey> reps;
      for (const auto& rep : index.allDocReps()) {
        if (!rep.embedding || !sameFamily(rep.embVersion, *family)) continue;
        if (rep.embedding->size() != again->vector.size()) continue;
        if (scope.interval && !scope.interval->contains(rep.docCreatedAt)) continue;
        if (request.kinds && !request.kinds->contains(rep.docKind)) continue;
        if (request.document && *request.document != rep.documentID) continue;
        reps.push_back({rep.documentID, cosine(again->vector, *rep.embedding)});
      }
      stableOrder(reps, scoredKeyPrecedes);
      for (std::size_t i = 0; i < reps.size() && i < static_cast<std::size_t>(kDocumentLimit); ++i)
        documentScores[reps[i].key] += 1.0 / (kFusionOffset + static_cast<double>(i));
    }
    std::vector<ScoredKey> documents;
    for (const auto& [id, score] : documentScores) documents.push_back({id, score});
    stableOrder(documents, scoredKeyPrecedes);
    if (request.trace)
      for (const auto& d : documents) request.trace->docCandidates.push_back(d.key);
    if (embedded)
      for (std::size_t d = 0; d < documents.size() && d < kDeepeningDocuments; ++d) {
        std::vector<ChunkRow> rows;
        for (auto& row : index.chunks(DocumentID(documents[d].key))) {
          if (!scope.passes(row.documentID, row.docKind, row.docCreatedAt)) continue;
          if (!row.embedding || !sameFamily(row.embVersion, *family)) continue;
          rows.push_back(std::move(row));
        }
        auto ranked = cosineRanked(rows, again->vector);
        stableOrder(ranked, similarChunkPrecedes);
        for (std::size_t i = 0; i < ranked.size() && i < kChunksPerDeepenedDocument; ++i)
          deepened.push_back(std::move(ranked[i].row));
      }
  }

  // 8. Fusion and selection.
  std::map<std::string, double> fusedScores;
  std::map<std::string, ChunkRow> rowOf;
  std::vector<std::string> order;  // first appearance
  for (const auto* list : {&ftsList, &vectorList})
    for (std::size_t i = 0; i < list->size(); ++i) {
      const auto& row = (*list)[i];
      if (!rowOf.contains(row.id)) order.push_back(row.id);
      rowOf.insert_or_assign(row.id, row);
      fusedScores[row.id] += 1.0 / (kFusionOffset + static_cast<double>(i));
    }
  if (request.trace) {
    for (const auto& row : ftsList) request.trace->ftsIDs.push_back(row.id);
    for (const auto& row : vectorList) request.trace->cosineIDs.push_back(row.id);
    request.trace->fusedScores = fusedScores;
  }
  std::vector<RetrievedChunk> fused;
  for (const auto& id : order) fused.push_back({rowOf.at(id), fusedScores.at(id)});
  stableOrder(fused, fusedChunkPrecedes);

  std::vector<RetrievedChunk> result;
  std::map<std::string, std::size_t> takenPerDocument;
  std::set<std::string> takenIDs;
  for (auto& chunk : fused) {
    if (result.size() >= request.limit) break;
    auto& taken = takenPerDocument[chunk.row.documentID];
    if (taken >= request.perDocument) continue;
    ++taken;
    takenIDs.insert(chunk.row.id);
    result.push_back(std::move(chunk));
  }

  // 9. Deepened chunks of documents not yet in the result.
  if (!deepened.empty()) {
    const double score = result.empty() ? 0 : result.back().score / 2;
    std::vector<RetrievedChunk> added;
    for (auto& row : deepened) {
      if (added.size() >= kDeepenedKept) break;
      if (takenIDs.contains(row.id)) continue;
      const auto it = takenPerDocument.find(row.documentID);
      if (it != takenPerDocument.end() && it->second > 0) continue;
      added.push_back({std::move(row), score});
    }
    if (request.trace)
      for (const auto& a : added) request.trace->deepenedIDs.push_back(a.row.id);
    for (auto& a : added) result.push_back(std::move(a));
  }
  return result;
}

}  // namespace tessary::memory
