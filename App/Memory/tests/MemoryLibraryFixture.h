// A real index file in a temporary folder, filled with documents whose chunk
// rows are embedded by the classic embedder, as the indexer would store them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/RetrievedChunk.h"
#include "Core/Domain/Document.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory::testing {

class MemoryLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tessary-memory-" + std::to_string(std::random_device{}()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    index_ = std::make_unique<IndexDatabase>(folder_ / "index.sqlite");
  }
  void TearDown() override {
    index_.reset();
    std::filesystem::remove_all(folder_);
  }

  IndexDatabase& index() { return *index_; }
  const std::filesystem::path& folder() const { return folder_; }

  void addDocument(const std::string& id, double createdAt, DocumentKind kind = DocumentKind::meeting,
                   const std::string& title = "Weekly sync") {
    Document d{.id = DocumentID(id),
               .kind = kind,
               .source = CaptureSource::live,
               .title = title,
               .lang = {},
               .createdAt = Date{createdAt},
               .updatedAt = Date{createdAt},
               .contentHash = ""};
    index().upsert(d);
  }

  // One chunk row per text, embedded like the indexer embeds.
  void addChunks(const std::string& document, const std::vector<std::string>& texts, const std::string& kind = "meeting") {
    std::vector<ChunkRow> rows;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ChunkRow row;
      row.id = document + "_c" + std::to_string(i);
      row.schemaVersion = 1;
      row.documentID = document;
      row.docKind = kind;
      row.idx = static_cast<std::int64_t>(i);
      row.text = row.indexText = row.contextText = texts[i];
      row.segmentIDs = {"seg_" + row.id};
      if (auto v = provider.embedDocument(texts[i])) {
        row.embDim = static_cast<std::int64_t>(v->vector.size());
        row.embedding = std::move(v->vector);
        row.embVersion = v->label;
      }
      rows.push_back(std::move(row));
    }
    index().replaceChunks(DocumentID(document), generation(document), rows);
  }

  std::int64_t generation(const std::string& document) {
    return index().currentGeneration(DocumentID(document)).value_or(0);
  }

  static std::vector<std::string> ids(const std::vector<RetrievedChunk>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.row.id);
    return out;
  }

  ContextualEmbedder embedder{};  // no encoder: classic vectors
  ContextualProvider provider{&embedder};

 private:
  std::filesystem::path folder_;
  std::unique_ptr<IndexDatabase> index_;
};

}  // namespace tessary::memory::testing
