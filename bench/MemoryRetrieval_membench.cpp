// `retrieve` over a library of 50,000 chunks with 768-d vectors, next to the
// bare work it cannot avoid: one FTS5 query and a flat cosine scan of the same
// vectors already in memory. Their ratio is the cost of reading the rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/Fusion.h"
#include "App/Memory/Retrieval.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::size_t kDocuments = 500;
constexpr std::size_t kChunksPerDocument = 100;
constexpr std::size_t kDimensions = 768;

std::vector<float> randomUnit(std::mt19937& rng) {
  std::normal_distribution<float> normal;
  std::vector<float> v(kDimensions);
  double norm = 0;
  for (auto& x : v) {
    x = normal(rng);
    norm += double(x) * x;
  }
  for (auto& x : v) x = static_cast<float>(x / std::sqrt(norm));
  return v;
}

// Queries embed to a fixed random contextual vector: no model runs here.
class FixedProvider final : public EmbeddingProvider {
 public:
  explicit FixedProvider(std::vector<float> v) : v_(std::move(v)) {}
  std::string id() const override { return "fixed"; }
  std::string label() const override { return "fixed"; }
  void prepare() override {}
  std::optional<LabelledVector> embedDocument(std::string_view) override { return LabelledVector{v_, "contextual"}; }
  std::optional<LabelledVector> embedQuery(std::string_view) override { return LabelledVector{v_, "contextual"}; }
  void release() override {}

 private:
  std::vector<float> v_;
};

struct Library {
  std::filesystem::path folder;
  std::unique_ptr<IndexDatabase> index;
  std::vector<std::vector<float>> vectors;
  std::vector<float> query;

  Library() {
    folder = std::filesystem::temp_directory_path() / ("tessary-memory-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    index = std::make_unique<IndexDatabase>(folder / "index.sqlite");
    std::mt19937 rng(7);
    const std::vector<std::string> words{"budget", "lisbon", "venue", "hiring", "roadmap", "launch", "contract",
                                         "design", "review", "quarter", "customer", "pricing", "travel", "offsite"};
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    for (std::size_t d = 0; d < kDocuments; ++d) {
      const std::string id = "doc_" + std::to_string(d);
      index->upsert(Document{.id = DocumentID(id), .kind = DocumentKind::meeting, .source = CaptureSource::live,
                             .title = "Meeting " + std::to_string(d), .lang = {}, .createdAt = Date{double(d)},
                             .updatedAt = Date{double(d)}, .contentHash = ""});
      std::vector<ChunkRow> rows;
      for (std::size_t c = 0; c < kChunksPerDocument; ++c) {
        ChunkRow row;
        row.id = id + "#c" + std::to_string(c);
        row.schemaVersion = 1;
        row.documentID = id;
        row.docKind = "meeting";
        row.idx = static_cast<std::int64_t>(c);
        for (int w = 0; w < 60; ++w) row.text += words[pick(rng)] + " ";
        row.indexText = row.contextText = row.text;
        row.embedding = randomUnit(rng);
        row.embVersion = "contextual";
        row.embDim = kDimensions;
        vectors.push_back(*row.embedding);
        rows.push_back(std::move(row));
      }
      index->replaceChunks(DocumentID(id), index->currentGeneration(DocumentID(id)).value_or(0), rows);
    }
    query = randomUnit(rng);
  }
  ~Library() {
    index.reset();
    std::filesystem::remove_all(folder);
  }
};

Library& library() {
  static Library shared;
  return shared;
}

void BM_Retrieve(benchmark::State& state) {
  auto& lib = library();
  FixedProvider provider(lib.query);
  for (auto _ : state) {
    auto found = retrieve({*lib.index, provider, {"UTC", "en_US"}},
                          {.query = "lisbon budget venue", .limit = 18, .perDocument = 6, .plan = TemporalPlan{}});
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Retrieve)->Unit(benchmark::kMillisecond);

void BM_BareFtsAndFlatCosine(benchmark::State& state) {
  auto& lib = library();
  for (auto _ : state) {
    auto hits = lib.index->chunkFTS("lisbon OR budget OR venue", 20);
    benchmark::DoNotOptimize(hits);
    double best = -2;
    for (const auto& v : lib.vectors) best = std::max(best, cosine(lib.query, v));
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_BareFtsAndFlatCosine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary::memory
