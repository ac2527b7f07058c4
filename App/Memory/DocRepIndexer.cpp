#include "App/Memory/DocRepIndexer.h"

#include <cmath>
#include <iostream>
#include <map>

#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/EmbeddingSpace.h"
#include "App/Memory/IndexingContext.h"
#include "App/Memory/Summaries.h"
#include "Core/Json/RawValue.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory::docreps {
namespace {

constexpr std::size_t kMaxParticipants = 12;

}  // namespace

std::optional<std::vector<float>> pooledVector(const std::vector<std::vector<float>>& vectors) {
  if (vectors.empty() || vectors.front().empty()) return std::nullopt;
  const std::size_t dimension = vectors.front().size();
  std::vector<float> sum(dimension, 0.0f);
  std::size_t count = 0;
  for (const auto& v : vectors) {
    if (v.size() != dimension) continue;
    for (std::size_t k = 0; k < dimension; ++k) sum[k] += v[k];
    ++count;
  }
  if (count == 0) return std::nullopt;
  float squares = 0;
  for (auto& x : sum) {
    x /= static_cast<float>(count);
    squares += x * x;
  }
  if (!(squares > 0)) return std::nullopt;
  const float length = std::sqrt(squares);
  for (auto& x : sum) x /= length;
  return sum;
}

bool build(IndexDatabase& index, const DocumentID& document) {
  const auto generation = index.currentGeneration(document);
  if (!generation) return false;
  const auto doc = index.document(document);
  if (!doc) return false;
  const auto chunkRows = index.chunks(document);
  if (chunkRows.empty()) return false;

  struct Family {
    std::vector<std::vector<float>> vectors;
    std::string label;
  };
  std::map<std::string, Family> families;  // ordered by name: ties go to the first
  for (const auto& row : chunkRows) {
    if (!row.embedding || row.embedding->empty() || !row.embVersion) continue;
    auto& family = families[*embeddingSpaceFamily(row.embVersion)];
    if (family.vectors.empty()) family.label = *row.embVersion;
    family.vectors.push_back(*row.embedding);
  }
  const Family* chosen = nullptr;
  for (const auto& [name, family] : families)
    if (!chosen || family.vectors.size() > chosen->vectors.size()) chosen = &family;
  if (!chosen) return false;
  auto pooled = pooledVector(chosen->vectors);
  if (!pooled) return false;

  std::vector<std::string> participants;
  for (const auto& row : chunkRows)
    for (const auto& speaker : row.speakers) {
      if (speaker == "Summary" || participants.size() >= kMaxParticipants) continue;
      if (std::find(participants.begin(), participants.end(), speaker) == participants.end()) participants.push_back(speaker);
    }
  std::vector<std::string> lines{doc->title, mediumDate(doc->createdAt), std::string(rawValue(doc->kind))};
  if (!participants.empty()) {
    std::string line = "Participants: ";
    for (std::size_t i = 0; i < participants.size(); ++i) line += (i ? ", " : "") + participants[i];
    lines.push_back(std::move(line));
  }
  if (const auto summary = latestSummary(index, document); summary && !summary->empty()) lines.push_back(*summary);
  std::string text;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text.push_back('\n');
    text += line;
  }
  const auto dimension = static_cast<std::int64_t>(pooled->size());
  DocRepRow row{.documentID = document.rawValue(),
                .schemaVersion = kSchemaVersion,
                .docKind = std::string(rawValue(doc->kind)),
                .text = std::move(text),
                .embedding = std::move(*pooled),
                .embVersion = chosen->label,
                .embDim = dimension,
                .sourceHash = chunkRows.front().sourceHash,
                .docCreatedAt = doc->createdAt};
  index.replaceDocRep(document, *generation, row);
  return true;
}

MigrationResult migrate(IndexDatabase& index, const Progress& progress) {
  const auto list = index.documentsNeedingDocReps(kSchemaVersion, chunks::sourceHashes(index));
  MigrationResult result;
  auto& scheduler = tessary::ResourceScheduler::shared();
  const auto lease = scheduler.acquireLease(ResourcePhase::indexing);
  tessary::ResourceScheduler::withOwnership(lease, [&] {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (scheduler.shouldYield(lease)) {
        result.cancelled = true;
        return;
      }
      const auto& id = list[i];
      try {
        ++(build(index, id) ? result.built : result.skipped);
      } catch (const IndexDatabase::StaleGenerationError&) {
        ++result.skipped;
      } catch (const std::exception& e) {
        ++result.failed;
        try {
          index.dropDocRep(id);
        } catch (const std::exception&) {
        }
        std::cerr << "  ! docrep " << shortID(id.rawValue()) << "\u2026 " << e.what() << "\n";
      }
      if (progress) progress(i + 1, list.size(), id.rawValue());
    }
  });
  scheduler.releaseLease(lease);
  return result;
}

}  // namespace tessary::memory::docreps
