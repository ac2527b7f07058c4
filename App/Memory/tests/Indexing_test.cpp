#include <gtest/gtest.h>

#include <fstream>

#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/ContextualEmbedder.h"
#include <random>
#include <thread>
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "App/Memory/DocRepIndexer.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/MemoryIndexer.h"
#include "App/Memory/PendingIndex.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Log/Log.h"
#include "MemoryLibraryFixture.h"

namespace tessary::memory {
namespace {

class Indexing : public testing::MemoryLibrary {
 protected:
  void SetUp() override {
    MemoryLibrary::SetUp();
    shell::setSupportDirectoryOverride(folder() / "support");
  }
  void TearDown() override {
    IndexDatabase::clearFaultInjector();
    shell::setSupportDirectoryOverride(std::nullopt);
    MemoryLibrary::TearDown();
  }

  void addTranscript(const std::string& document, const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < lines.size(); ++i)
      segments.push_back(Segment{.id = SegmentID(document + "_s" + std::to_string(i)),
                                 .documentID = DocumentID(document),
                                 .idx = static_cast<std::int64_t>(i),
                                 .speaker = lines[i].first.empty() ? std::nullopt : std::optional(lines[i].first),
                                 .tsStart = double(i),
                                 .tsEnd = double(i) + 1,
                                 .text = lines[i].second});
    index().replaceSegments(DocumentID(document), segments);
  }

  IndexingContext context() { return {index(), provider, embedder}; }
  IndexCoordinator coordinator() {
    return IndexCoordinator(context(), [this] { return erasure; });
  }

  static std::set<std::string> pending() { return readPendingIndex().value_or(std::set<std::string>{}); }

  std::int64_t erasure = 0;
};

TEST(MemoryIndexerTurns, CutsTurnsOfOneSpeaker) {
  const auto seg = [](std::int64_t idx, std::optional<std::string> speaker, std::string text) {
    return Segment{.id = SegmentID("s" + std::to_string(idx)), .documentID = DocumentID("d"), .idx = idx,
                   .speaker = std::move(speaker), .tsStart = double(idx), .tsEnd = double(idx) + 1, .text = std::move(text)};
  };
  const auto turns = turns::cutTurns({seg(0, "Ann", "Hi"), seg(1, "Ann", "  "), seg(2, "Ann", "there"),
                                      seg(3, std::nullopt, "a"), seg(4, std::nullopt, "b"), seg(5, "Ben", "ok")});
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].text, "Hi there");
  EXPECT_EQ(turns[0].tsStart, 0);
  EXPECT_EQ(turns[0].tsEnd, 3);
  EXPECT_EQ(turns[1].text, "a b");
  EXPECT_FALSE(turns[1].speaker);
}

TEST(MemoryIndexerTurns, SummaryPassages) {
  EXPECT_EQ(turns::summaryPassages("# Decisions\n- ship it\n- hire Ann", 6, 500),
            (std::vector<std::string>{"Decisions ship it hire Ann"}));
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += std::string(300, char('a' + i)) + "\n";
  const auto passages = turns::summaryPassages(seven, 6, 500);
  ASSERT_EQ(passages.size(), 6u);
  EXPECT_EQ(passages[5], std::string(300, 'f'));
}

TEST_F(Indexing, IndexesTurnsChunksAndTheRepresentation) {
  addDocument("doc_a", 700'000'000, DocumentKind::importedFile, "Offsite planning");
  addTranscript("doc_a", {{"Ann", "The Lisbon budget is forty thousand."}, {"Ben", "I will book the venue."},
                          {"", "Anyone else?"}});
  auto c = coordinator();
  EXPECT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::upToDate());

  const auto turns = index().allTurns();
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].id, "doc_a#0");
  EXPECT_EQ(turns[2].contextText.rfind("Offsite planning \u2014 ", 0), 0u);
  EXPECT_NE(turns[2].contextText.find("\u2014 Speaker: Anyone else?"), std::string::npos);
  EXPECT_EQ(turns[0].embVersion, "classic-unknown");

  const auto chunkRows = index().chunks(DocumentID("doc_a"));
  ASSERT_EQ(chunkRows.size(), 1u);  // short lines pack together
  EXPECT_EQ(chunkRows[0].id, "doc_a#c0");
  EXPECT_EQ(chunkRows[0].docKind, "import");
  EXPECT_EQ(chunkRows[0].speakers, (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_EQ(chunkRows[0].sourceHash.size(), 64u);
  EXPECT_TRUE(chunkRows[0].embedding);

  const auto reps = index().allDocReps();
  ASSERT_EQ(reps.size(), 1u);
  EXPECT_NE(reps[0].text.find("Participants: Ann, Ben"), std::string::npos);
  EXPECT_EQ(reps[0].embVersion, "classic-unknown");
  EXPECT_TRUE(pending().empty());

  // Unchanged: nothing is rebuilt (the rows keep their ids and vectors).
  EXPECT_EQ(turns::index(context(), DocumentID("doc_a")), IndexOutcome::upToDate());
  EXPECT_EQ(index().chunks(DocumentID("doc_a")), chunkRows);
}

TEST_F(Indexing, BlankOrMissingDocumentsAreUpToDateAndKeepTheirRows) {
  addDocument("doc_blank", 700'000'000);
  addTranscript("doc_blank", {{"Ann", "   "}});
  EXPECT_EQ(turns::index(context(), DocumentID("doc_blank")), IndexOutcome::upToDate());
  EXPECT_EQ(turns::index(context(), DocumentID("doc_gone")), IndexOutcome::upToDate());
  EXPECT_TRUE(index().allTurns().empty());
}

TEST_F(Indexing, AFailedChunkBuildQuarantinesAndEntersTheRetryList) {
  addDocument("doc_a", 700'000'000);
  addTranscript("doc_a", {{"Ann", "first version"}});
  auto c = coordinator();
  ASSERT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::upToDate());
  addTranscript("doc_a", {{"Ann", "second version"}});

  std::vector<std::string> observed;
  IndexCoordinator::setFailureObserver([&](const std::string& id, const std::string& reason) { observed.push_back(id + ": " + reason); });
  struct Case {
    std::set<std::string> failing;
    std::string reason;
  } cases[] = {
      {{"replaceChunks"}, "chunk index build failed"},
      {{"replaceChunks", "replaceTurns"}, "turn index write failed; chunk index build failed"},
      {{"replaceChunks", "quarantineChunks"}, "chunk index build failed; stale rows could not be quarantined"},
  };
  for (const auto& k : cases) {
    IndexDatabase::setFaultInjector([&](std::string_view step, const std::filesystem::path&) {
      if (k.failing.contains(std::string(step))) throw std::runtime_error("disk full");
    });
    EXPECT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::failed(k.reason));
    EXPECT_EQ(pending(), (std::set<std::string>{"doc_a"}));
    if (!k.failing.contains("quarantineChunks")) EXPECT_TRUE(index().chunks(DocumentID("doc_a")).empty());
  }
  EXPECT_EQ(observed.size(), 3u);
  IndexCoordinator::setFailureObserver({});
  IndexDatabase::clearFaultInjector();

  // The retry indexes it cleanly and takes it off the list.
  EXPECT_EQ(c.retryPending(), (std::pair<std::size_t, std::size_t>{1, 0}));
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(index().chunks(DocumentID("doc_a")).front().text, "second version");
}

TEST_F(Indexing, AnEraseDuringTheBuildLeavesTheRetryListAlone) {
  addDocument("doc_a", 700'000'000);
  addTranscript("doc_a", {{"Ann", "hello"}});
  auto c = coordinator();
  c.setBuildHook([this](const DocumentID&) { ++erasure; });
  IndexDatabase::setFaultInjector([](std::string_view step, const std::filesystem::path&) {
    if (step == "replaceChunks") throw std::runtime_error("boom");
  });
  EXPECT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::failed("Your data was deleted while this was being indexed."));
  EXPECT_FALSE(readPendingIndex());
}

TEST_F(Indexing, ACorruptRetryListCountsAsEmpty) {
  std::filesystem::create_directories(folder() / "support");
  std::ofstream(folder() / "support" / "pending_index.json") << "{not json";
  auto c = coordinator();
  EXPECT_EQ(c.retryPending(), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST_F(Indexing, ChunkMigrationRebuildsStaleDocuments) {
  addDocument("doc_a", 700'000'000);
  addTranscript("doc_a", {{"Ann", "alpha"}});
  addDocument("doc_b", 700'000'100);
  addTranscript("doc_b", {{"Ben", "beta"}});
  auto c = coordinator();
  std::vector<std::string> progress;
  const auto result = chunks::migrate(c, [&](std::size_t done, std::size_t total, const std::string& id) {
    progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + id);
  });
  EXPECT_EQ(result, (chunks::MigrationResult{2, 2, 0, false}));
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(chunks::migrate(c), (chunks::MigrationResult{}));
}

TEST(DocReps, PooledVector) {
  EXPECT_EQ(docreps::pooledVector({{3, 4}, {3, 4}, {1}}), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_FALSE(docreps::pooledVector({{1, 0}, {-1, 0}}));
  EXPECT_FALSE(docreps::pooledVector({}));
  EXPECT_FALSE(docreps::pooledVector({{}}));
}

}  // namespace
}  // namespace tessary::memory

namespace tessary::memory {
namespace {

// A tiny random encoder: a fixed pseudo-random vector per token.
class RandomEncoder final : public ContextualModel {
 public:
  std::size_t dimension() const override { return 8; }
  std::vector<std::vector<double>> tokenVectors(std::string_view text) override {
    std::vector<std::vector<double>> out;
    for (const auto& word : questionTokensOf(text)) {
      std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(word)));
      std::uniform_real_distribution<double> d(-1, 1);
      std::vector<double> v(8);
      for (auto& x : v) x = d(rng);
      out.push_back(std::move(v));
    }
    return out;
  }
  static std::vector<std::string> questionTokensOf(std::string_view text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
      if (c == ' ') {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else {
        w.push_back(c);
      }
    }
    if (!w.empty()) words.push_back(w);
    return words;
  }
};

TEST_F(Indexing, ClassicRowsAreRebuiltOnceTheEncoderIsInUse) {
  addDocument("doc_a", 700'000'000);
  addTranscript("doc_a", {{"Ann", "alpha beta"}});
  auto c = coordinator();
  ASSERT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::upToDate());
  ASSERT_EQ(index().chunks(DocumentID("doc_a")).front().embVersion, "classic-unknown");

  ContextualEmbedder withEncoder([] { return std::make_unique<RandomEncoder>(); });
  ContextualProvider contextual(&withEncoder);
  withEncoder.loadModel();
  IndexCoordinator upgraded({index(), contextual, withEncoder}, [] { return 0; });
  EXPECT_EQ(chunks::migrate(upgraded), (chunks::MigrationResult{1, 1, 0, false}));
  EXPECT_EQ(index().chunks(DocumentID("doc_a")).front().embVersion, "contextual");
  EXPECT_EQ(index().allDocReps().front().embVersion, "contextual");
  EXPECT_EQ(chunks::migrate(upgraded), (chunks::MigrationResult{}));
}

}  // namespace
}  // namespace tessary::memory

namespace tessary::memory {
namespace {

TEST_F(Indexing, TheChunkMigrationYieldsToOtherWork) {
  for (int d = 0; d < 3; ++d) {
    const std::string id = "doc_" + std::to_string(d);
    addDocument(id, 700'000'000 + d);
    addTranscript(id, {{"Ann", "text " + std::to_string(d)}});
  }
  embedder.loadModel();  // no encoder: tried once, classic vectors
  const auto scheduler = ResourceScheduler::create();
  IndexCoordinator c(context(), [] { return 0; }, scheduler.get());
  std::thread competitor;
  const auto result = chunks::migrate(c, [&](std::size_t done, std::size_t, const std::string&) {
    if (done != 1) return;
    // A question arrives: its retrieval lease waits for the migration to yield.
    competitor = std::thread([&] { scheduler->releaseLease(scheduler->acquireLease(ResourcePhase::retrieval)); });
    while (scheduler->preemptionCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  competitor.join();
  EXPECT_EQ(result, (chunks::MigrationResult{1, 1, 0, true}));
  EXPECT_EQ(chunks::migrate(c), (chunks::MigrationResult{2, 2, 0, false}));
}

}  // namespace
}  // namespace tessary::memory

namespace tessary::memory {
namespace {

TEST_F(Indexing, BackfillAndTheTurnEmbeddingMigration) {
  addDocument("doc_a", 700'000'000);
  addTranscript("doc_a", {{"Ann", "alpha beta"}});
  addDocument("doc_empty", 700'000'001);
  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  auto c = coordinator();
  turns::backfill(c);
  EXPECT_EQ(index().allTurns().size(), 1u);
  turns::backfill(c);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[MemoryIndexer] backfill: indexed 0 document(s) into the turn index"), lines.end());

  // Without the encoder nothing is downgraded or touched.
  embedder.loadModel();
  turns::migrateEmbeddings(context());
  EXPECT_EQ(index().allTurns().front().embVersion, "classic-unknown");

  ContextualEmbedder withEncoder([] { return std::make_unique<RandomEncoder>(); });
  turns::migrateEmbeddings({index(), provider, withEncoder});
  EXPECT_EQ(index().allTurns().front().embVersion, "contextual");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[MemoryIndexer] embedding migration: 1 \u2192 contextual, 0 classic-fallback, 0 retry"),
            lines.end());
}

}  // namespace
}  // namespace tessary::memory

#include "App/Memory/TurnProbe.h"

namespace tessary::memory {
namespace {

TEST_F(Indexing, TurnProbeAndReembedding) {
  addDocument("doc_a", 700'000'000, DocumentKind::meeting, "Offsite");
  addTranscript("doc_a", {{"Ann", "The Lisbon budget is forty thousand."}, {"Ben", "The printer jams again."}});
  auto c = coordinator();
  ASSERT_EQ(c.index(DocumentID("doc_a")), IndexOutcome::upToDate());
  embedder.loadModel();
  const auto [label, matches] = cosineProbe(index(), embedder, "Lisbon budget", 15);
  EXPECT_EQ(label, "classic-unknown");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_NE(matches[0].text.find("Lisbon"), std::string::npos);
  EXPECT_GT(matches[0].sim, matches[1].sim);
  EXPECT_EQ(cosineProbe(index(), embedder, "   ", 15).first, "none");

  ContextualEmbedder withEncoder([] { return std::make_unique<RandomEncoder>(); });
  EXPECT_EQ(reembedTurns(index(), withEncoder), (std::pair<std::size_t, std::string>{2, "contextual"}));
  for (const auto& t : index().allTurns()) EXPECT_EQ(t.embVersion, "contextual");
  // Classic questions no longer meet contextual turns.
  EXPECT_TRUE(cosineProbe(index(), embedder, "Lisbon budget", 15).second.empty());
}

}  // namespace
}  // namespace tessary::memory
