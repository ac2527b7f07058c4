#include "App/Memory/MemoryIndexer.h"

#include <iostream>

#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/ChunkPacking.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/Summaries.h"
#include "Core/Log/Log.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory::turns {
namespace {

constexpr std::size_t kEmbeddedCharacters = 1000;
constexpr std::string_view kSeparator = " \u2014 ";

void embedInto(TurnRow& row, ContextualEmbedder& embedder) {
  auto e = embedder.embed(text::graphemePrefix(row.contextText, kEmbeddedCharacters));
  if (!e) return;
  row.embedding = std::move(e->vector);
  row.embVersion = std::string(label(e->space));
}

std::string trimMarks(std::string_view line) {
  constexpr std::string_view marks = " \t#*->`";
  const auto first = line.find_first_not_of(marks);
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(marks);
  return std::string(line.substr(first, last - first + 1));
}

void tryContextualModel(ContextualEmbedder& embedder) {
  if (embedder.attemptedLoad()) return;
  ResourceScheduler::shared().withLease(ResourcePhase::retrieval, [&](const auto&) { embedder.loadModel(); });
}

}  // namespace

std::vector<Turn> cutTurns(const std::vector<Segment>& ordered) {
  std::vector<Turn> result;
  for (const auto& segment : ordered) {
    std::string t = text::trimmingWhitespaceAndNewlines(segment.text);
    if (t.empty()) continue;
    if (!result.empty() && result.back().speaker == segment.speaker) {
      result.back().text += " " + t;
      result.back().tsEnd = segment.tsEnd;
      continue;
    }
    result.push_back({segment.speaker, segment.tsStart, segment.tsEnd, std::move(t)});
  }
  return result;
}

std::vector<std::string> summaryPassages(std::string_view text, std::size_t maxPassages, std::size_t maxCharacters) {
  std::vector<std::string> result;
  std::string current;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    std::string line = trimMarks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (current.empty()) {
      current = std::move(line);
    } else if (text::graphemeCount(current) + text::graphemeCount(line) + 1 > maxCharacters) {
      result.push_back(std::move(current));
      current = std::move(line);
      if (result.size() >= maxPassages) return result;
    } else {
      current += " " + line;
    }
  }
  if (!current.empty() && result.size() < maxPassages) result.push_back(std::move(current));
  return result;
}

IndexOutcome index(const IndexingContext& context, const DocumentID& document) {
  IndexDatabase& db = context.index;
  const std::string& D = document.rawValue();
  std::optional<IndexDatabase::DocumentSource> source;
  try {
    source = db.loadSource(document);
  } catch (const std::exception& e) {
    return IndexOutcome::failed(std::string("source could not be read: ") + e.what());
  }
  const auto* text = source->as<IndexDatabase::DocumentSource::Text>();
  if (!text) return IndexOutcome::upToDate();
  const Document& doc = text->document;

  const auto summary = latestSummary(db, document);
  auto segments = text->segments;
  const std::string hash = chunking::sourceHash(doc.title, summary, segments);
  try {
    if (db.indexIsCurrent(document, text->generation, chunking::kSchemaVersion, hash) &&
        !chunks::embeddedBeforeContextual(context, document))
      return IndexOutcome::upToDate();
  } catch (const std::exception&) {
    // Unknown freshness: rebuild.
  }
  chunking::orderForChunking(segments);
  const auto turnList = cutTurns(segments);
  if (turnList.empty()) return IndexOutcome::upToDate();

  tryContextualModel(context.embedder);
  const std::string date = mediumDate(doc.createdAt);
  const std::string prefix = doc.title + std::string(kSeparator) + date + std::string(kSeparator);
  std::vector<TurnRow> rows;
  for (std::size_t n = 0; n < turnList.size(); ++n) {
    const auto& turn = turnList[n];
    TurnRow row{.id = D + "#" + std::to_string(n),
                .documentID = D,
                .idx = static_cast<std::int64_t>(n),
                .speaker = turn.speaker,
                .tsStart = turn.tsStart,
                .tsEnd = turn.tsEnd,
                .text = turn.text,
                .contextText = prefix + turn.speaker.value_or("Speaker") + ": " + turn.text,
                .docCreatedAt = doc.createdAt};
    embedInto(row, context.embedder);
    rows.push_back(std::move(row));
  }
  if (const auto again = latestSummary(db, document); again && !again->empty()) {
    const auto passages = summaryPassages(*again, 6, 500);
    for (std::size_t j = 0; j < passages.size(); ++j) {
      TurnRow row{.id = D + "#s" + std::to_string(j),
                  .documentID = D,
                  .idx = static_cast<std::int64_t>(turnList.size() + j),
                  .speaker = std::string("Summary"),
                  .text = passages[j],
                  .contextText = prefix + "Summary: " + passages[j],
                  .docCreatedAt = doc.createdAt};
      embedInto(row, context.embedder);
      rows.push_back(std::move(row));
    }
  }

  enum class Write { written, stale, failed } turnWrite = Write::written;
  try {
    db.replaceTurns(document, text->generation, rows);
  } catch (const IndexDatabase::StaleGenerationError&) {
    turnWrite = Write::stale;
  } catch (const std::exception& e) {
    turnWrite = Write::failed;
    log::line("[MemoryIndexer] turn index write FAILED for " + D + ": " + e.what());
  }

  try {
    chunks::index(context, document);
  } catch (const IndexDatabase::StaleGenerationError&) {
    return IndexOutcome::superseded();
  } catch (const std::exception& e) {
    std::cerr << "\u25b8 chunk index failed for " << shortID(D) << "\u2026: " << e.what() << "\n";
    if (turnWrite == Write::stale) return IndexOutcome::superseded();
    bool quarantineFailed = false;
    try {
      db.quarantineChunks(document);
      try {
        db.dropChunks(document);
      } catch (const std::exception&) {
      }
    } catch (const std::exception& q) {
      quarantineFailed = true;
      log::line("[MemoryIndexer] CRITICAL: could not quarantine stale chunks for " + D + " (" + q.what() + ")");
    }
    if (turnWrite == Write::failed) {
      try {
        db.quarantineTurns(document);
      } catch (const std::exception& q) {
        quarantineFailed = true;
        log::line("[MemoryIndexer] CRITICAL: could not quarantine stale turns for " + D + " (" + q.what() + ")");
      }
    }
    std::string reason;
    if (turnWrite == Write::failed) reason = "turn index write failed; ";
    reason += "chunk index build failed";
    if (quarantineFailed) reason += "; stale rows could not be quarantined";
    return IndexOutcome::failed(reason);
  }
  switch (turnWrite) {
    case Write::stale: return IndexOutcome::superseded();
    case Write::written: return IndexOutcome::upToDate();
    case Write::failed: return IndexOutcome::failed("turn index write failed");
  }
  return IndexOutcome::upToDate();
}

void backfill(IndexCoordinator& coordinator) {
  IndexDatabase& db = coordinator.context().index;
  std::size_t count = 0;
  for (const auto& id : db.allDocumentIDs()) {
    if (db.turnCount(id) != 0) continue;
    std::vector<Segment> segments;
    try {
      segments = db.segments(id);
    } catch (const std::exception&) {
    }
    if (segments.empty()) continue;
    coordinator.index(id);
    ++count;
  }
  log::line("[MemoryIndexer] backfill: indexed " + std::to_string(count) + " document(s) into the turn index");
}

void migrateEmbeddings(const IndexingContext& context) {
  tryContextualModel(context.embedder);
  if (!context.embedder.usingContextual()) {
    log::line("[MemoryIndexer] embedding migration: contextual model unavailable \u2014 skipping (won't downgrade)");
    return;
  }
  std::vector<TurnRow> rows;
  for (auto& row : context.index.allTurns())
    if (!row.embVersion || *row.embVersion == "classic-unknown") rows.push_back(std::move(row));
  if (rows.empty()) return;
  std::size_t contextual = 0, fallback = 0, retry = 0;
  for (const auto& row : rows) {
    const auto e = context.embedder.embed(text::graphemePrefix(row.contextText, kEmbeddedCharacters));
    if (!e) {
      ++retry;
      continue;
    }
    if (!context.index.updateTurnEmbedding(row.id, e->vector, std::string(label(e->space)), row.contextText)) {
      ++retry;
      continue;
    }
    ++(e->space == EmbeddingSpace::contextual ? contextual : fallback);
  }
  log::line("[MemoryIndexer] embedding migration: " + std::to_string(contextual) + " \u2192 contextual, " +
            std::to_string(fallback) + " classic-fallback, " + std::to_string(retry) + " retry");
}

}  // namespace tessary::memory::turns
