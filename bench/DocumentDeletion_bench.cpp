// Deleting 50 of 2,000 generated recordings (10,000 lines, 20,000 memory
// entries, 100,000 citations) as one deletion batch (plan, journal, rows,
// cleanup), next to the index database's own row deletion of the same 50.
// Each iteration starts from a fresh copy of the same library file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/DocumentDeletion.h"
#include "App/DocumentOperations/ModelPort.h"
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace {

using namespace tessary;
namespace fs = std::filesystem;

constexpr int kDocuments = 2000;
constexpr int kSegmentsPerDocument = 5;
constexpr int kNodes = 20000;
constexpr int kCitationsPerNode = 5;
constexpr int kDeleted = 50;

std::string documentID(int d) { return "doc_" + std::to_string(d); }
std::string segmentID(int d, int s) { return documentID(d) + "_seg_" + std::to_string(s); }

// The generated library, built once per process and removed at exit.
struct GeneratedLibrary {
  fs::path folder;
  fs::path pristine;

  GeneratedLibrary() {
    std::string pattern = (fs::temp_directory_path() / "tessary-deletion-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    pristine = folder / "pristine.sqlite";
    { IndexDatabase schema(pristine); }
    auto raw = sqlite::Connection::open(pristine.string());
    raw.executeScript("PRAGMA synchronous=OFF");
    sqlite::Transaction transaction(raw, sqlite::Transaction::Mode::immediate);
    sqlite::Statement document = raw.prepare(
        "INSERT INTO documents(id, json, created_at, updated_at, source_generation, transcript_revision) "
        "VALUES(?, ?, ?, ?, 1, 1)");
    sqlite::Statement segment = raw.prepare(
        "INSERT INTO segments(id, document_id, idx, speaker, ts_start, ts_end, text, json) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite::Statement text = raw.prepare("INSERT INTO fts_segments(segment_id, text) VALUES(?, ?)");
    for (int d = 0; d < kDocuments; ++d) {
      const Document record{.id = DocumentID(documentID(d)),
                            .kind = DocumentKind::meeting,
                            .source = CaptureSource::live,
                            .title = "Meeting " + std::to_string(d),
                            .lang = {},
                            .createdAt = Date::fromReferenceSeconds(d),
                            .updatedAt = Date::fromReferenceSeconds(d),
                            .contentHash = ""};
      document.bindAll(record.id, json::encodeText(record), record.createdAt.unixSeconds(),
                       record.updatedAt.unixSeconds());
      document.run();
      document.reset();
      for (int s = 0; s < kSegmentsPerDocument; ++s) {
        const Segment line{.id = SegmentID(segmentID(d, s)),
                           .documentID = record.id,
                           .idx = s,
                           .speaker = "You",
                           .tsStart = s * 5.0,
                           .tsEnd = s * 5.0 + 4.0,
                           .text = "line " + std::to_string(s) + " of meeting " + std::to_string(d)};
        segment.bindAll(line.id, line.documentID, line.idx, line.speaker, line.tsStart, line.tsEnd, line.text,
                        json::encodeText(line));
        segment.run();
        segment.reset();
        text.bindAll(line.id, line.text);
        text.run();
        text.reset();
      }
    }
    // Memory entries: most cited only in one recording, every fifth also elsewhere.
    sqlite::Statement node = raw.prepare("INSERT INTO nodes(id, type, json) VALUES(?, ?, ?)");
    sqlite::Statement citation = raw.prepare("INSERT INTO provenance(id, segment_id, json) VALUES(?, ?, ?)");
    std::mt19937 random(11);
    std::uniform_int_distribution<int> anyDocument(0, kDocuments - 1);
    std::uniform_int_distribution<int> anySegment(0, kSegmentsPerDocument - 1);
    for (int n = 0; n < kNodes; ++n) {
      Commitment payload;
      payload.text = "Commitment " + std::to_string(n);
      const Node record{NodeID("node_" + std::to_string(n)), payload.text, NodePayload(payload),
                        Confidence::certain, NodeStatus::confirmed, Date::fromReferenceSeconds(0),
                        Date::fromReferenceSeconds(0)};
      node.bindAll(record.id, "commitment", json::encodeText(record));
      node.run();
      node.reset();
      const int home = n % kDocuments;
      for (int c = 0; c < kCitationsPerNode; ++c) {
        const int d = (n % 5 == 0 && c == kCitationsPerNode - 1) ? anyDocument(random) : home;
        const Provenance row{"prov_" + std::to_string(n) + "_" + std::to_string(c), record.id.rawValue(),
                             Provenance::RefKind::node, SegmentID(segmentID(d, anySegment(random)))};
        citation.bindAll(row.id, row.segmentID, json::encodeText(row));
        citation.run();
        citation.reset();
      }
    }
    transaction.commit();
  }
  ~GeneratedLibrary() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A fresh copy of the library as the process's scratch vault.
  fs::path freshCopy(int run) {
    const fs::path vault = folder / ("run-" + std::to_string(run));
    fs::remove_all(vault);
    fs::create_directories(vault);
    fs::copy_file(pristine, vault / "index.sqlite");
    docops::AppStores::setUpScratchVault(vault);
    return vault;
  }
};

GeneratedLibrary& library() {
  static GeneratedLibrary shared;
  return shared;
}

std::vector<std::string> deletedIDs() {
  std::vector<std::string> ids;
  for (int i = 0; i < kDeleted; ++i) ids.push_back(documentID(i * (kDocuments / kDeleted)));
  return ids;
}

struct QuietModel final : docops::DocumentModel {
  void setIndexingProblem(const std::optional<std::string>&) override {}
  void reportActionProblem(const std::string&, const std::optional<std::string>&,
                           const std::optional<std::string>&) override {}
  void setDictationProblem(const std::optional<std::string>&) override {}
  std::optional<RenamedRow> renameRow(const std::string&, const std::string&) override { return std::nullopt; }
  bool titleOverridesUnreadable() override { return false; }
  void setTitleOverrides(const std::map<std::string, std::string>&) override {}
  void reviewSourceChanged() override {}
  std::optional<std::string> recordingName(const std::string&, bool) override { return std::nullopt; }
  void forgetDeletedRecording(const std::string&) override {}
  void reloadAfterDeletion() override {}
  void setReTranscribingDocID(const std::optional<std::string>&) override {}
  VocabularySnapshot vocabularySnapshot() override { return VocabularySnapshot::none(); }
  bool hasManualTitle(const std::string&) override { return false; }
  void reloadTranscriptsAndMeetings() override {}
  void setModelsNeeded(const std::string&) override {}
  void setCreatingType(const std::optional<std::string>&) override {}
  void setSummarizingDocID(const std::optional<std::string>&) override {}
  void showSummary(const std::string&, const std::string&) override {}
  void reloadTranscripts() override {}
  void setDiarizingDocID(const std::optional<std::string>&) override {}
  void setExtractingDocID(const std::optional<std::string>&) override {}
  void setActionProblem(const std::string&) override {}
  std::optional<std::string> actionProblemMessage() override { return std::nullopt; }
  std::set<std::string> citedCommitmentIDs(const std::string&) override { return {}; }
  void reloadTranscriptsMeetingsAndCommitments() override {}
  std::optional<ActionRow> actionRow(ActionCanvas, const std::string&) override { return std::nullopt; }
  void setActionRowItems(ActionCanvas, const std::string&, const std::vector<Vault::ActionItem>&) override {}
  void reloadAfterActionChange(ActionCanvas) override {}
  std::string userName() override { return {}; }
  std::optional<DictationRow> dictationRow(const std::string&) override { return std::nullopt; }
  void updateDictationRow(const std::string&, const std::string&, const std::string&,
                          const std::optional<std::string>&) override {}
  std::optional<std::string> reprocessingDictID() override { return std::nullopt; }
  void setReprocessingDictID(const std::optional<std::string>&) override {}
  std::vector<std::string> takeRowsForDeletion(RowList, const std::vector<std::string>&) override { return {}; }
  std::optional<SummaryRow> summaryRow(RowList, const std::string&) override { return std::nullopt; }
  void setRowSummary(RowList, const std::string&, const std::string&) override {}
};

int runs = 0;

void BM_DeletionBatchOf50(benchmark::State& state) {
  const auto ids = deletedIDs();
  QuietModel model;
  for (auto _ : state) {
    state.PauseTiming();
    library().freshCopy(++runs);
    state.ResumeTiming();
    auto results = docops::runDocumentDeletions(model, ids);
    if (results.size() != ids.size() || !results.back().committed) state.SkipWithError("a deletion failed");
  }
}
BENCHMARK(BM_DeletionBatchOf50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexDeleteDocumentOf50(benchmark::State& state) {
  const auto ids = deletedIDs();
  for (auto _ : state) {
    state.PauseTiming();
    library().freshCopy(++runs);
    auto index = docops::AppStores::index();
    state.ResumeTiming();
    for (const auto& id : ids) index->deleteDocument(DocumentID(id));
  }
}
BENCHMARK(BM_IndexDeleteDocumentOf50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
