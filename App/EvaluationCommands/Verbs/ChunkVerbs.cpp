#include "App/EvaluationCommands/Verbs/ChunkVerbs.h"

#include <algorithm>
#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"
#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/ChunkPacking.h"
#include "App/Memory/DocRepIndexer.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/PendingIndex.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

template <class Row>
std::int64_t vectorBytes(const std::vector<Row>& rows) {
  std::int64_t bytes = 0;
  for (const auto& row : rows) bytes += row.embedding ? static_cast<std::int64_t>(row.embedding->size()) * 4 : 0;
  return bytes;
}

std::string boolWord(bool value) { return value ? "true" : "false"; }

}  // namespace

void printIndexingProgress(std::size_t position, std::size_t total, const std::string& documentID) {
  writeErr("  [" + std::to_string(position) + "/" + std::to_string(total) + "] " + text::graphemePrefix(documentID, 16) +
           "…\n");
}

std::string textSizeBlock(const std::string& title, const std::vector<std::string>& texts, std::int64_t vectorBytes) {
  if (texts.empty()) return title + ": none\n";
  std::int64_t chars = 0, longest = 0, over1000 = 0, over240 = 0;
  for (const auto& t : texts) {
    const auto c = static_cast<std::int64_t>(text::graphemeCount(t));
    chars += c;
    longest = std::max(longest, c);
    over1000 += std::max<std::int64_t>(0, c - 1000);
    over240 += std::max<std::int64_t>(0, c - 240);
  }
  const auto n = static_cast<std::int64_t>(texts.size());
  return title + ":\n  rows              " + std::to_string(n) + "\n  chars             " + std::to_string(chars) +
         "\n  mean chars        " + std::to_string(chars / n) + "\n  longest           " + std::to_string(longest) +
         "\n  past 1000 chars   " + formatted("%.1f%%", {static_cast<double>(over1000) * 100 / static_cast<double>(chars)}) +
         "\n  past 240 chars    " + formatted("%.1f%%", {static_cast<double>(over240) * 100 / static_cast<double>(chars)}) +
         "\n  vector bytes      " + std::to_string(vectorBytes) + "\n";
}

void runReindexChunksVerb(const HeadlessServices& services) {
  const auto index = services.index();
  const auto before = index->chunkEmbVersionCounts();
  const auto toBuild = index->documentsNeedingChunks(memory::chunking::kSchemaVersion, memory::chunks::sourceHashes(*index));
  writeErr("▸ chunk schema v" + std::to_string(memory::chunking::kSchemaVersion) + " · " +
           std::to_string(toBuild.size()) + " document(s) to build\n");
  writeErr("▸ before: " + countsDescription(before) + "\n");
  memory::chunks::MigrationResult result;
  services.withIndexCoordinator([&](memory::IndexCoordinator& coordinator) {
    result = memory::chunks::migrate(coordinator, printIndexingProgress);
  });
  const auto after = index->chunkEmbVersionCounts();
  const std::size_t pending = memory::readPendingIndex().value_or(std::set<std::string>{}).size();
  writeOut("migrated documents: " + std::to_string(result.migrated) +
           "\nchunks written:     " + std::to_string(result.chunksWritten) +
           "\nfailed:             " + std::to_string(result.failed) +
           "\ncancelled:          " + boolWord(result.cancelled) +
           "\nchunks by space:    " + countsDescription(after) +
           "\npending retries:    " + std::to_string(pending) + "\n");
}

void runReindexDocRepsVerb(const HeadlessServices& services) {
  const auto index = services.index();
  const auto toBuild =
      index->documentsNeedingDocReps(memory::docreps::kSchemaVersion, memory::chunks::sourceHashes(*index));
  writeErr("▸ docrep schema v" + std::to_string(memory::docreps::kSchemaVersion) + " · " +
           std::to_string(toBuild.size()) + " document(s) to build\n");
  const auto result = memory::docreps::migrate(*index, printIndexingProgress);
  const auto stats = index->docRepStats();
  writeOut("representations built: " + std::to_string(result.built) +
           "\nskipped (no vectors):  " + std::to_string(result.skipped) +
           "\nfailed:                " + std::to_string(result.failed) +
           "\ncancelled:             " + boolWord(result.cancelled) +
           "\nstored total:          " + std::to_string(stats.total) +
           "\ncurrent (generation):  " + std::to_string(stats.current) +
           "\nwith vectors:          " + std::to_string(stats.withVectors) + "\n");
}

void runChunkStatsVerb(const HeadlessServices& services) {
  const auto index = services.index();
  const auto chunks = index->allChunks();
  const auto turns = index->allTurns();
  const auto chunked = index->chunkedDocumentIDs();

  std::vector<std::string> turnTexts;
  std::set<std::string> turnDocuments;
  for (const auto& turn : turns) {
    turnTexts.push_back(turn.contextText);
    turnDocuments.insert(turn.documentID);
  }
  writeOut(textSizeBlock("TURNS (V1 unit — the figures below were real loss)", turnTexts, vectorBytes(turns)));
  std::vector<std::string> chunkTexts;
  for (const auto& chunk : chunks) chunkTexts.push_back(chunk.contextText);
  writeOut(textSizeBlock("CHUNKS (V2 unit — nothing truncated; size distribution only)", chunkTexts, vectorBytes(chunks)));
  const auto stillOnTurns = std::count_if(turnDocuments.begin(), turnDocuments.end(),
                                          [&](const std::string& id) { return !chunked.count(id); });
  writeOut("documents chunked: " + std::to_string(chunked.size()) + " · still on turns: " +
           std::to_string(stillOnTurns) + "\n");

  const auto reps = index->allDocReps();
  std::int64_t repChars = 0;
  for (const auto& rep : reps) repChars += static_cast<std::int64_t>(text::graphemeCount(rep.text));
  writeOut("DOC REPS (V3 document-level candidates — finders, never evidence):\n  rows              " +
           std::to_string(reps.size()) + "\n  chars             " + std::to_string(repChars) +
           "\n  vector bytes      " + std::to_string(vectorBytes(reps)) + "\n");

  if (chunks.empty()) return;
  std::vector<std::size_t> estimates;
  for (const auto& chunk : chunks) estimates.push_back(memory::chunking::estimateTokens(chunk.text));
  std::sort(estimates.begin(), estimates.end());
  const auto over = std::count_if(estimates.begin(), estimates.end(),
                                  [](std::size_t e) { return e > memory::chunking::kMaxTokens; });
  const auto under = std::count_if(estimates.begin(), estimates.end(),
                                   [](std::size_t e) { return e < memory::chunking::kMinTokens; });
  writeOut("chunk tokens: min " + std::to_string(estimates.front()) + " · median " +
           std::to_string(estimates[estimates.size() / 2]) + " · max " + std::to_string(estimates.back()) +
           "\n  over maxTokens(" + std::to_string(memory::chunking::kMaxTokens) + "): " + std::to_string(over) +
           "\n  under minTokens(" + std::to_string(memory::chunking::kMinTokens) + "): " + std::to_string(under) + "\n");
}

}  // namespace tessary::headless
