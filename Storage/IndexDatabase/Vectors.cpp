// The legacy per-segment vectors, searched by brute-force cosine similarity.
#include <algorithm>
#include <cmath>

#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

constexpr std::string_view kLogComponent = "index";

// In 32-bit floats throughout; 0 for empty, mismatched or zero vectors.
float cosine(const std::vector<float>& query, const std::vector<float>& stored) {
  if (query.empty() || stored.empty() || query.size() != stored.size()) return 0;
  float dot = 0, queryNorm = 0, storedNorm = 0;
  for (std::size_t i = 0; i < query.size(); ++i) {
    dot += query[i] * stored[i];
    queryNorm += query[i] * query[i];
    storedNorm += stored[i] * stored[i];
  }
  const float denominator = std::sqrt(queryNorm) * std::sqrt(storedNorm);
  return denominator > 0 ? dot / denominator : 0;
}

}  // namespace

void IndexDatabase::upsert(const std::vector<float>& vector, const SegmentID& segment) {
  const std::string bytes = embedding_blob::encode(vector);
  try {
    write([&](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare(
          "INSERT INTO vectors(segment_id, embedding) VALUES(?, ?) "
          "ON CONFLICT(segment_id) DO UPDATE SET embedding = excluded.embedding");
      statement.bind(1, segment);
      statement.bindBlob(2, bytes);
      statement.run();
    });
  } catch (const std::exception& error) {
    log::line(kLogComponent, "upsert(vector:for:) of " + segment.rawValue() + " failed: " + error.what());
  }
}

std::vector<SegmentID> IndexDatabase::knn(const std::vector<float>& query, std::size_t k) {
  struct Scored {
    std::string id;
    float score;
  };
  std::vector<Scored> scored;
  try {
    read([&](sqlite::Connection& db) {
      sqlite::Statement statement = db.prepare("SELECT segment_id, embedding FROM vectors");
      while (statement.step()) {
        const auto bytes = statement.blob(1);
        if (!bytes) continue;
        const std::vector<float> stored = embedding_blob::decode(*bytes).value_or(std::vector<float>{});
        scored.push_back({statement.text(0).value_or(""), cosine(query, stored)});
      }
    });
  } catch (const std::exception& error) {
    log::line(kLogComponent, std::string("knn could not read the vectors: ") + error.what());
    scored.clear();
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  std::vector<SegmentID> result;
  for (std::size_t i = 0; i < std::min(k, scored.size()); ++i) result.emplace_back(scored[i].id);
  return result;
}

}  // namespace tessary
