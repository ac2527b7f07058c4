// The services the diagnostic verbs drive, as one value: the composition of a
// headless run binds the application's real ones; in-process tests bind a
// scripted engine and a temporary library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "App/ContentServices/ContentServices.h"
#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Pipelines/Ports/DocumentStore.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {
class EmbeddingProvider;
class IndexCoordinator;
}

namespace tessary::headless {

// What one extraction of a recording into the graph wrote.
struct MemoryExtraction {
  std::vector<std::string> people;
  std::int64_t newCommitments = 0;
  std::int64_t owedEdges = 0;
};

struct HeadlessServices {
  // The process-wide index database and a document store over the library.
  std::function<std::shared_ptr<IndexDatabase>()> index;
  std::function<std::shared_ptr<DocumentStore>()> documentStore;
  // The pipelines, the shared Gemma engine and the main thread.
  std::shared_ptr<const ContentServices> content;
  // A whole audio file as one 16 kHz mono buffer.
  std::function<PCMBuffer(const std::filesystem::path&)> decodeFile;
  // The system speech recogniser over a whole buffer, in the user's locale.
  std::function<std::vector<Segment>(const PCMBuffer&, const DocumentID&)> transcribeWithSystemSpeech;
  // The user's vocabulary as saved now.
  std::function<VocabularySnapshot()> vocabulary;
  // Saves a recording as "audio/<id>.wav" in the support folder; returns its path.
  std::function<std::filesystem::path(std::span<const float>, const DocumentID&)> writeRecording;
  // Indexes a document for search now; its outcome stays with the indexer.
  std::function<void(const DocumentID&)> indexDocument;
  std::function<Date()> now;
  // The embedding provider that retrieval embeds questions with.
  std::function<std::shared_ptr<memory::EmbeddingProvider>()> embedder;
  // The library's erase generation: grows whenever all data is deleted.
  std::function<std::int64_t()> erasure;
  // Mines a recording for people, commitments and facts into the graph;
  // throws its failure. Absent: this build cannot extract.
  std::function<MemoryExtraction(const DocumentID&)> extractMemory;
  // Runs the body with the index coordinator over the process's index.
  std::function<void(const std::function<void(memory::IndexCoordinator&)>&)> withIndexCoordinator;
  // Whether the on-device Gemma model's files are on disk (nothing is loaded).
  std::function<bool()> languageModelOnDisk;

  std::shared_ptr<inference::LanguageEngine> gemma() const { return content->bindings().sharedGemmaEngine(); }
  void onMain(const std::function<void()>& work) const { content->bindings().runOnMainThread(work); }
};

}  // namespace tessary::headless
