// The verbs run in this process over a temporary library (real SQLite file
// and markdown vault) with a scripted language engine in the Gemma binding.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>

#include "App/ContentServices/LiveAudioDecoder.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/DocumentOperations/Wiring.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "Core/Base/TessaryError.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"

namespace tessary::headless::testing {

// Answers every request with the same pieces (or fails after them), or with
// what `script` makes of the prompt, and keeps the prompts.
class ScriptedEngine final : public inference::LanguageEngine {
 public:
  std::vector<std::string> pieces{"scripted answer"};
  std::optional<std::string> failure;
  std::function<std::vector<std::string>(const inference::Prompt&)> script;

  TextPieces generate(const inference::Prompt& prompt, const inference::GenOptions&) override {
    {
      std::lock_guard lock(mutex_);
      prompts_.push_back(prompt);
    }
    auto stream = Channel<std::string>::make();
    for (const auto& piece : script ? script(prompt) : pieces) stream->send(piece);
    if (failure) {
      stream->finish(std::make_exception_ptr(TessaryError::unsupported(*failure)));
    } else {
      stream->finish();
    }
    return stream;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {
    throw TessaryError::notImplemented("structured");
  }
  std::vector<inference::Prompt> prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<inference::Prompt> prompts_;
};

class ScriptedRouter final : public EngineChoosing {
 public:
  explicit ScriptedRouter(std::shared_ptr<inference::LanguageEngine> engine) : engine_(std::move(engine)) {}
  std::shared_ptr<inference::LanguageEngine> engine(const InferenceTask&, const EnginePrefs&) override {
    return engine_;
  }

 private:
  std::shared_ptr<inference::LanguageEngine> engine_;
};

class VerbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root = std::filesystem::temp_directory_path() / ("tessary-verbs-" + std::to_string(random()));
    std::filesystem::create_directories(root);
    ASSERT_TRUE(docops::AppStores::setUpScratchVault(root / "library"));
    services = makeServices();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  HeadlessServices makeServices() {
    ContentServiceBindings bindings;
    bindings.sharedGemmaEngine = [engine = engine] { return std::shared_ptr<inference::LanguageEngine>(engine); };
    bindings.makeRouter = [](std::shared_ptr<inference::LanguageEngine> over) {
      return std::shared_ptr<EngineChoosing>(std::make_shared<ScriptedRouter>(std::move(over)));
    };
    bindings.runOnMainThread = [](const std::function<void()>& work) { work(); };
    bindings.supportDirectoryOverride = [] { return shell::supportDirectoryOverride(); };
    bindings.now = [] { return Date::fromReferenceSeconds(800'000'000); };
    HeadlessServices s;
    s.index = [] { return docops::AppStores::index(); };
    s.documentStore = [] { return std::shared_ptr<DocumentStore>(docops::AppStores::documentStore()); };
    s.content = std::make_shared<const ContentServices>(
        ContentServiceBindings::withLinuxSpeech(docops::withDocumentStore(std::move(bindings))));
    s.decodeFile = [](const std::filesystem::path& path) { return LiveAudioDecoder().decodeFile(path); };
    s.transcribeWithSystemSpeech = [](const PCMBuffer& buffer, const DocumentID& id) {
      return SpeechAnalyzerTranscriber().transcribeBatch(buffer, id, std::nullopt);
    };
    s.vocabulary = [] { return VocabularySnapshot::none(); };
    s.writeRecording = [this](std::span<const float> samples, const DocumentID& id) {
      recordings.push_back(id.rawValue() + ":" + std::to_string(samples.size()));
      return root / (id.rawValue() + ".wav");
    };
    s.indexDocument = [this](const DocumentID& id) { indexed.push_back(id.rawValue()); };
    s.now = [] { return Date::fromReferenceSeconds(800'000'000); };
    s.embedder = memory::currentEmbeddingProvider;
    s.erasure = [] { return std::int64_t{0}; };
    s.withIndexCoordinator = [](const std::function<void(memory::IndexCoordinator&)>& body) {
      const auto index = docops::AppStores::index();
      const auto provider = memory::currentEmbeddingProvider();
      memory::IndexCoordinator coordinator({*index, *provider, memory::ContextualEmbedder::shared()},
                                           [] { return std::int64_t{0}; });
      body(coordinator);
    };
    return s;
  }

  // Imports are indexed for real (turn, chunk and representation rows with
  // the classic embedder), and the preferences are a file of the test's own.
  void useRealIndexing() {
    platform::PreferencesFile::installStandardForTesting(
        std::make_shared<platform::PreferencesFile>(root / "preferences.json"));
    services.indexDocument = [this](const DocumentID& id) {
      services.withIndexCoordinator([&](memory::IndexCoordinator& c) { c.index(id); });
    };
  }

  std::filesystem::path writeText(const std::string& name, const std::string& text) {
    const auto path = root / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path root;
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  HeadlessServices services;
  std::vector<std::string> recordings;
  std::vector<std::string> indexed;
};

}  // namespace tessary::headless::testing
