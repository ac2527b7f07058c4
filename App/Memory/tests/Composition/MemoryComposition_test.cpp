#include "App/Memory/Composition/MemoryComposition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "App/DocumentOperations/AppStores.h"
#include "App/Memory/PendingIndex.h"
#include "Core/Base/TessaryError.h"
#include "Core/Domain/Document.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "../ScriptedEngine.h"

namespace tessary::memory {
namespace {

class MemoryComposition : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("tessary-memory-composition-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(docops::AppStores::setUpScratchVault(folder_));
    platform::PreferencesFile::installStandardForTesting(std::make_shared<platform::PreferencesFile>(folder_ / "preferences.json"));
    auto& index = *docops::AppStores::index();
    index.upsert(Document{.id = DocumentID("doc_a"), .kind = DocumentKind::meeting, .source = CaptureSource::live,
                          .title = "Budget review", .lang = {}, .createdAt = Date{700'000'000},
                          .updatedAt = Date{700'000'000}, .contentHash = ""});
    index.replaceSegments(DocumentID("doc_a"),
                          {Segment{.id = SegmentID("seg_1"), .documentID = DocumentID("doc_a"), .idx = 0, .speaker = "Ann",
                                   .text = "The Lisbon budget is forty thousand euros."}});
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(MemoryComposition, IndexesThroughTheHandlesAndAnswersInScope) {
  docops::AppHandles handles;
  installMemoryHandles(handles);
  handles.indexDocument(DocumentID("doc_a"));
  EXPECT_EQ(docops::AppStores::index()->chunks(DocumentID("doc_a")).size(), 1u);
  makeDocumentIndexer()->index(DocumentID("doc_a"));

  addPending("doc_gone");
  handles.dropFromIndexQueue(DocumentID("doc_gone"));
  EXPECT_EQ(readPendingIndex(), std::set<std::string>{});

  auto engine = std::make_shared<testing::ScriptedEngine>([](const inference::Prompt& p) -> std::string {
    return p.user.ends_with("\nAnswer:") ? "1" : "Forty thousand euros [1].";
  });
  LibraryMemoryService service([engine] { return engine; });
  EXPECT_EQ(concatenatedPieces(service.chat("What is the Lisbon budget?", Scope::document(DocumentID("doc_a")))),
            "Forty thousand euros [1].");
  // Another document's scope finds nothing to answer from.
  EXPECT_EQ(concatenatedPieces(service.chat("What is the Lisbon budget?", Scope::document(DocumentID("doc_b")))),
            "Nothing in your memory that matches that. Try recording or importing something, then ask again.");
}

TEST_F(MemoryComposition, TheLaunchPassesIndexWhatIsMissing) {
  runDeferredIndexPasses();
  EXPECT_EQ(docops::AppStores::index()->allTurns().size(), 1u);
  EXPECT_EQ(docops::AppStores::index()->chunks(DocumentID("doc_a")).size(), 1u);
  EXPECT_EQ(docops::AppStores::index()->allDocReps().size(), 1u);
}

TEST_F(MemoryComposition, ThePipelinesExtractionWritesTheSharedGraphWithoutAttendees) {
  auto engine = std::make_shared<testing::ScriptedEngine>([](const inference::Prompt&) { return std::string("- Ann books Lisbon"); });
  engine->structured = [](const inference::Prompt&) {
    return std::string(R"({"people":[{"name":"Ann"}],"commitments":[{"text":"Book Lisbon","owed_by":"Ann"}]})");
  };
  std::vector<std::string> heard;
  const auto observing = observeExtractions([&](const DocumentID& id) { heard.push_back(id.rawValue()); });
  LibraryMemoryService service([engine] { return engine; });
  service.extract(DocumentID("doc_a"));
  EXPECT_EQ(engine->prompts.at(0).user.find("Known attendees"), std::string::npos);
  EXPECT_EQ(docops::AppStores::index()->allNodes().size(), 2u);
  EXPECT_EQ(heard, std::vector<std::string>{"doc_a"});

  // The meeting road passes its attendees.
  const ExtractionResult result = extractSharedDocument(DocumentID("doc_a"), {"Ann"}, [engine] { return engine; });
  EXPECT_NE(engine->prompts.back().user.find("Known attendees"), std::string::npos);
  EXPECT_EQ(result.people, std::vector<std::string>{"Ann"});
  EXPECT_THROW(extractSharedDocument(DocumentID("doc_a"), {}, [] { return nullptr; }), TessaryError);
}

}  // namespace
}  // namespace tessary::memory
