// The people load (one read of the people side, then the dossiers) on 2,000
// people and 10,000 commitments, next to the bare `peopleRead()` of the same
// graph, in one run. The ratio of the two is the load's own cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/People/Model/Dossiers.h"
#include "Core/Domain/UUIDText.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace {

using namespace tessary;
namespace fs = std::filesystem;

constexpr int kPeople = 2000;
constexpr int kCommitments = 10000;
constexpr int kDocuments = 200;
constexpr int kSegmentsPerDocument = 20;

struct Graph {
  fs::path folder;
  std::shared_ptr<IndexDatabase> index;

  Graph() {
    folder = fs::temp_directory_path() / ("tessary-people-bench-" + newUUIDText());
    fs::create_directories(folder);
    index = std::make_shared<IndexDatabase>(folder / "index.sqlite");
    for (int d = 0; d < kDocuments; ++d) {
      const std::string id = "doc_" + std::to_string(d);
      index->upsert(Document{DocumentID(id), d % 3 ? DocumentKind::meeting : DocumentKind::importedFile,
                             CaptureSource::live, "Doc " + std::to_string(d), {}, 60, Date::fromUnixSeconds(1.7e9 + d),
                             Date::fromUnixSeconds(1.7e9 + d), "hash"});
      std::vector<Segment> segments;
      for (int s = 0; s < kSegmentsPerDocument; ++s)
        segments.push_back(Segment{.id = SegmentID(id + "-s" + std::to_string(s)), .documentID = DocumentID(id),
                                   .idx = s, .speaker = "A", .tsStart = double(s), .text = "text"});
      index->insert(segments);
    }
    ExtractionPlan plan;
    const auto cite = [&](const std::string& ref, int n) {
      const std::string segment =
          "doc_" + std::to_string(n % kDocuments) + "-s" + std::to_string(n % kSegmentsPerDocument);
      plan.provenanceToInsert.push_back(
          Provenance{"prov_" + ref, ref, Provenance::RefKind::node, SegmentID(segment)});
    };
    for (int p = 0; p < kPeople; ++p) {
      const std::string id = "node_p" + std::to_string(p);
      plan.nodesToUpsert.push_back(Node{NodeID(id), "Person " + std::to_string(p),
                                        NodePayload(Person{{"P" + std::to_string(p)}, std::string("Org"), std::nullopt}),
                                        Confidence::certain, NodeStatus::confirmed, Date{}, Date{}});
      cite(id, p);
    }
    for (int c = 0; c < kCommitments; ++c) {
      const std::string id = "node_c" + std::to_string(c);
      const std::string other = "Person " + std::to_string(c % kPeople);
      plan.nodesToUpsert.push_back(
          Node{NodeID(id), "Promise " + std::to_string(c),
               NodePayload(Commitment{"Promise " + std::to_string(c), std::string("me"), other, std::nullopt, c % 4 == 0}),
               Confidence::certain, NodeStatus::confirmed, Date{}, Date{}});
      if (c % 2 == 0)
        plan.edgesToUpsert.push_back(Edge{EdgeID("edge_" + id), NodeID(id), NodeID("node_p" + std::to_string(c % kPeople)),
                                          EdgeType::owedTo, Confidence::certain, Date{}});
      cite(id, c * 7);
    }
    index->applyExtraction(plan);
  }
  ~Graph() {
    index.reset();
    fs::remove_all(folder);
  }
};

Graph& graph() {
  static Graph shared;
  return shared;
}

void BM_PeopleRead(benchmark::State& state) {
  auto& g = graph();
  for (auto _ : state) benchmark::DoNotOptimize(g.index->peopleRead());
}

void BM_LoadPeople(benchmark::State& state) {
  auto& g = graph();
  app::DossierContext context;
  context.userName = "Sam Ortiz";
  context.userAliases = app::userAliases(context.userName);
  context.now = Date::fromUnixSeconds(1.8e9);
  context.dayLabel = [](Date) { return std::string("Mar 3"); };
  std::map<std::string, std::string> rowIDs;
  for (auto _ : state) {
    const auto read = g.index->peopleRead();
    benchmark::DoNotOptimize(app::buildDossiers(read, context, rowIDs));
  }
}

BENCHMARK(BM_PeopleRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadPeople)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
