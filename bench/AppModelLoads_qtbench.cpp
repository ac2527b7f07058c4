// The meetings list's load on 500 meetings of 300 segments each with 2,000
// cited commitments, next to the bare index reads it makes, in one run. The
// load also reports the longest stretch it kept the GUI thread busy between
// awaits (a zero-interval timer on the GUI thread measures the gaps).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <random>

#include "App/AppModel/Qt/AppModel.h"
#include "App/DocumentOperations/AppStores.h"
#include "Core/Domain/UUIDText.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace {

using namespace tessary;
namespace fs = std::filesystem;

constexpr int kMeetings = 500;
constexpr int kSegments = 300;
constexpr int kCommitments = 2000;

struct Library {
  fs::path folder;
  std::shared_ptr<IndexDatabase> index;
  std::unique_ptr<app::AppModel> model;
  lifecycle::AppRoutes routes;

  Library() {
    folder = fs::temp_directory_path() / ("tessary-appmodel-bench-" + newUUIDText());
    fs::create_directories(folder / "xdg");
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    docops::AppStores::setUpScratchVault(folder / "vault");
    index = docops::AppStores::index();
    std::mt19937 random(5);
    std::vector<std::string> segmentIDs;
    for (int m = 0; m < kMeetings; ++m) {
      const std::string id = "doc_" + std::to_string(m);
      index->upsert(Document{DocumentID(id), DocumentKind::meeting, CaptureSource::live, "Meeting " + std::to_string(m),
                             {}, 1800.0, Date::fromUnixSeconds(1.7e9 + m * 60), Date::fromUnixSeconds(1.7e9 + m * 60),
                             "hash"});
      std::vector<Segment> segments;
      for (int s = 0; s < kSegments; ++s) {
        segments.push_back(Segment{.id = SegmentID(id + "_s" + std::to_string(s)), .documentID = DocumentID(id),
                                   .idx = s, .speaker = s % 3 ? "Others" : "You", .tsStart = s * 6.0,
                                   .tsEnd = s * 6.0 + 5, .text = "we talked about item " + std::to_string(s)});
        segmentIDs.push_back(segments.back().id.rawValue());
      }
      index->insert(segments);
    }
    std::uniform_int_distribution<std::size_t> pick(0, segmentIDs.size() - 1);
    for (int c = 0; c < kCommitments; ++c) {
      const std::string node = "node_" + std::to_string(c);
      index->upsert(Node{NodeID(node), "c", NodePayload(Commitment{"follow up " + std::to_string(c), "me", "Ann"}),
                         Confidence(0.9), NodeStatus::confirmed, Date{}, Date{}});
      index->insertProvenanceIfAbsent(
          Provenance{"p_" + std::to_string(c), node, Provenance::RefKind::node, SegmentID(segmentIDs[pick(random)])});
    }
    app::AppModelEnvironment env;
    env.supportDirectory = folder / "vault" / "support";
    env.vaultRoot = folder / "vault";
    env.index = index;
    model = std::make_unique<app::AppModel>(std::move(env), routes);
    while (!model->startUpLoadFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ~Library() {
    model.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Library& library() {
  static Library shared;
  return shared;
}

void BM_LoadMeetings(benchmark::State& state) {
  auto& lib = library();
  double longestStretchMs = 0;
  for (auto _ : state) {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.nsecsElapsed());
      sinceTick.restart();
    });
    sinceTick.start();
    probe.start();
    auto load = lib.model->loadMeetings();
    while (!load.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    longestStretchMs = std::max(longestStretchMs, longest / 1e6);
    benchmark::DoNotOptimize(lib.model->meetings().size());
  }
  state.counters["meetings"] = double(lib.model->meetings().size());
  state.counters["longest_gui_stretch_ms"] = longestStretchMs;
}
BENCHMARK(BM_LoadMeetings)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same reads without building rows: ids, nodes, citations, then each
// document with its segments and outputs.
void BM_BareIndexReadsOfTheLoad(benchmark::State& state) {
  auto& lib = library();
  for (auto _ : state) {
    std::size_t segments = 0;
    const auto ids = lib.index->allDocumentIDsStrict();
    benchmark::DoNotOptimize(lib.index->allNodes());
    benchmark::DoNotOptimize(lib.index->allProvenance());
    for (const auto& id : ids) {
      benchmark::DoNotOptimize(lib.index->documentStrict(id));
      segments += lib.index->segments(id).size();
      benchmark::DoNotOptimize(lib.index->outputs(id));
    }
    benchmark::DoNotOptimize(segments);
  }
}
BENCHMARK(BM_BareIndexReadsOfTheLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
