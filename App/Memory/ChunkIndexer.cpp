#include "App/Memory/ChunkIndexer.h"

#include <iostream>
#include <set>

#include "App/Memory/ChunkPacking.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/Summaries.h"
#include "Core/Json/RawValue.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory::chunks {
namespace {

constexpr std::string_view kSeparator = " \u2014 ";

void embedInto(ChunkRow& row, EmbeddingProvider& provider, const std::string& text) {
  auto v = provider.embedDocument(text);
  if (!v) return;
  row.embDim = static_cast<std::int64_t>(v->vector.size());
  row.embedding = std::move(v->vector);
  row.embVersion = std::move(v->label);
}

}  // namespace

std::size_t index(const IndexingContext& context, const DocumentID& document) {
  const auto source = context.index.loadSource(document);
  const auto* text = source.as<IndexDatabase::DocumentSource::Text>();
  if (!text) return 0;
  auto segments = text->segments;
  chunking::orderForChunking(segments);
  std::vector<chunking::Unit> units;
  for (const auto& s : segments) units.push_back({s.id.rawValue(), s.speaker, s.tsStart, s.tsEnd, s.text});
  const auto drafts = chunking::pack(units);
  if (drafts.empty()) return 0;

  context.provider.prepare();
  const Document& doc = text->document;
  const std::string date = mediumDate(doc.createdAt);
  const auto summary = latestSummary(context.index, document);
  const std::string hash = chunking::sourceHash(doc.title, summary, segments);
  const std::string kind(rawValue(doc.kind));

  const auto baseRow = [&](std::string id, std::int64_t idx) {
    ChunkRow row;
    row.id = std::move(id);
    row.schemaVersion = chunking::kSchemaVersion;
    row.documentID = document.rawValue();
    row.docKind = kind;
    row.sourceHash = hash;
    row.idx = idx;
    row.docCreatedAt = doc.createdAt;
    return row;
  };

  std::vector<ChunkRow> rows;
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    const auto& draft = drafts[i];
    std::string speakers;
    for (const auto& s : draft.speakers) speakers += (speakers.empty() ? "" : ", ") + s;
    const std::string header =
        doc.title + std::string(kSeparator) + date + std::string(kSeparator) + (speakers.empty() ? "Speaker" : speakers) + ": ";
    ChunkRow row = baseRow(document.rawValue() + "#c" + std::to_string(i), static_cast<std::int64_t>(i));
    row.text = draft.text;
    row.indexText = header + draft.text;
    const std::string previousTail = i == 0 ? std::string() : chunking::tail(drafts[i - 1].text);
    row.contextText = previousTail.empty() ? row.indexText : header + previousTail + " " + draft.text;
    row.segmentIDs = draft.segmentIDs;
    row.tsStart = draft.tsStart;
    row.tsEnd = draft.tsEnd;
    row.speakers = draft.speakers;
    embedInto(row, context.provider, row.contextText);
    rows.push_back(std::move(row));
  }
  if (summary && !summary->empty()) {
    const auto pieces = chunking::splitOversized(*summary);
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      ChunkRow row = baseRow(document.rawValue() + "#cs" + std::to_string(j), static_cast<std::int64_t>(drafts.size() + j));
      row.text = pieces[j];
      row.indexText = row.contextText = doc.title + std::string(kSeparator) + date + " \u2014 Summary: " + pieces[j];
      embedInto(row, context.provider, row.indexText);
      rows.push_back(std::move(row));
    }
  }
  context.index.replaceChunks(document, text->generation, rows);
  return rows.size();
}

bool embeddedBeforeContextual(const IndexingContext& context, const DocumentID& document) {
  if (!context.embedder.usingContextual()) return false;
  for (const auto& row : context.index.chunks(document))
    if (row.embVersion == "classic-unknown") return true;
  return false;
}

std::map<std::string, std::string> sourceHashes(IndexDatabase& index) {
  std::map<std::string, std::string> hashes;
  for (const auto& id : index.allDocumentIDs()) {
    const auto document = index.document(id);
    if (!document) continue;
    std::vector<Segment> segments;
    try {
      segments = index.segments(id);
    } catch (const std::exception&) {
      continue;
    }
    if (segments.empty()) continue;
    hashes[id.rawValue()] = chunking::sourceHash(document->title, latestSummary(index, id), segments);
  }
  return hashes;
}

MigrationResult migrate(IndexCoordinator& coordinator, const Progress& progress) {
  IndexDatabase& index = coordinator.context().index;
  auto list = index.documentsNeedingChunks(chunking::kSchemaVersion, sourceHashes(index));
  // Rows embedded before the contextual encoder was in use are rebuilt too.
  std::set<std::string> listed;
  for (const auto& id : list) listed.insert(id.rawValue());
  if (coordinator.context().embedder.usingContextual())
    for (const auto& row : index.allChunks())
      if (row.embVersion == "classic-unknown" && listed.insert(row.documentID).second) list.push_back(DocumentID(row.documentID));
  MigrationResult result;
  auto& scheduler = coordinator.scheduler();
  const auto lease = scheduler.acquireLease(ResourcePhase::indexing);
  ResourceScheduler::withOwnership(lease, [&] {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (scheduler.shouldYield(lease)) {
        std::cerr << "\u25b8 indexing paused for higher-priority work \u2014 " << (list.size() - i) << " document(s) remain\n";
        result.cancelled = true;
        return;
      }
      const auto& id = list[i];
      const auto outcome = coordinator.index(id);
      switch (outcome.kind) {
        case IndexOutcome::Kind::upToDate:
          ++result.migrated;
          result.chunksWritten += static_cast<std::size_t>(index.chunkCount(id));
          break;
        case IndexOutcome::Kind::supersededDuringBuild:
          std::cerr << "  ~ " << shortID(id.rawValue()) << "\u2026 source changed during rebuild \u2014 requeued\n";
          break;
        case IndexOutcome::Kind::failed:
          ++result.failed;
          std::cerr << "  ! " << shortID(id.rawValue()) << "\u2026 " << outcome.reason << "\n";
          break;
      }
      if (progress) progress(i + 1, list.size(), id.rawValue());
    }
    if (result.failed > 0)
      std::cerr << "\u25b8 " << result.failed << " document(s) failed and will be retried next run\n";
  });
  scheduler.releaseLease(lease);
  return result;
}

}  // namespace tessary::memory::chunks
