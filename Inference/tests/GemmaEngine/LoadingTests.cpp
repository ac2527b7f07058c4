#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Task.h"
#include "EngineFixture.h"

namespace tessary::inference::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(GemmaEngineReadiness, ComesFromTheHubSnapshotOrTheLegacyFolderAndIgnoresTheDraftFolder) {
  char pattern[] = "/tmp/gemma-readiness-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path hub = root / "hub";
  const fs::path legacy = root / "legacy";
  const auto& pin = GemmaEngine::model();

  EXPECT_EQ(GemmaEngine::languageModelReadiness(hub, legacy, std::nullopt), AssetReadiness::missing());

  // An unfinished blob makes it partial.
  fs::create_directories(pin.blobsDirectory(hub));
  std::ofstream(pin.blobsDirectory(hub) / "abc.incomplete").close();
  EXPECT_TRUE(GemmaEngine::languageModelReadiness(hub, legacy, std::nullopt).isPartial());

  writeSparseModel(pin, pin.snapshotFolder(hub));
  EXPECT_EQ(GemmaEngine::languageModelReadiness(hub, legacy, std::nullopt),
            AssetReadiness::ready(pin.snapshotFolder(hub)));
  EXPECT_EQ(GemmaEngine::languageModelReadiness(hub, legacy, root / "draft"),
            GemmaEngine::languageModelReadiness(hub, legacy, std::nullopt));

  // A complete legacy folder wins.
  writeSparseModel(pin, legacy);
  EXPECT_EQ(GemmaEngine::languageModelReadiness(hub, legacy, std::nullopt), AssetReadiness::ready(legacy));
  fs::remove_all(root);
}

class GemmaEngineLoading : public EngineFixture {};

TEST_F(GemmaEngineLoading, DownloadsOnlyWhenNotReadyAndChecksTheResult) {
  fs::remove_all(root / "hub");
  std::vector<double> progress;
  auto folder = engine->downloadModel([&](double f) { progress.push_back(f); });
  EXPECT_EQ(folder, snapshot());
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(eventually([&] { return progress.size() == 2; }));

  // Ready now: no further download.
  EXPECT_EQ(engine->downloadModel({}), snapshot());
  EXPECT_EQ(downloads, 1);

  // A request finds the model missing and fetches it first.
  fs::remove_all(root / "hub");
  EXPECT_FALSE(collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions())).error);
  EXPECT_EQ(downloads, 2);

  // A download that leaves a file short is refused, naming the file.
  fs::remove_all(root / "hub");
  auto settings = makeSettings();
  settings.downloader = [](const PinnedHubModel& pin, const fs::path& hub, const DownloadProgress&) {
    writeSparseModel(pin, pin.snapshotFolder(hub));
    fs::resize_file(pin.snapshotFolder(hub) / "config.json", 1);
    return pin.snapshotFolder(hub);
  };
  recreate(settings);
  try {
    engine->downloadModel({});
    FAIL() << "an incomplete download was accepted";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
    EXPECT_EQ(error.message(), "Language model download incomplete: config.json");
  }
}

TEST_F(GemmaEngineLoading, FirstLoadUsesTheDictationSizeAndTheSnapshotFolder) {
  engine->ensureLoaded({});
  EXPECT_TRUE(engine->isLoaded());
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(4096));
  EXPECT_THAT(runtime->engineModelPaths(), ElementsAre(snapshot().string()));
  EXPECT_THAT(runtime->engineCacheDirectories(), ElementsAre((root / "cache").string()));
  ASSERT_TRUE(engine->lastLoad());
  EXPECT_EQ(engine->lastLoad()->from, 0);
  EXPECT_EQ(engine->lastLoad()->to, 4096);
  EXPECT_EQ(engine->lastLoad()->footprintMB, 1000);
  EXPECT_THAT(logLines(),
              ElementsAre("loaded at 4096 tokens (from 0): engine 0.00 s, cached prompts rebuilt by "
                          "0.00 s, footprint 1000 MB"));
  EXPECT_TRUE(ResourceScheduler::shared().residentRoles().count(ResourceRole::generation));

  // Any loaded size serves a caller that asks for at least 0.
  engine->ensureLoaded({});
  EXPECT_EQ(runtime->count("engineCreate"), 1);
}

TEST_F(GemmaEngineLoading, ACallerArrivingDuringALoadJoinsIt) {
  runtime->holdEngineCreation();
  // One covering lease, so the callers meet at the engine rather than queue
  // at the scheduler.
  ResourceScheduler::shared().withLease(ResourcePhase::answering, [&](const auto&) {
    auto first = spawn([&] { engine->ensureLoaded({}); });
    ASSERT_TRUE(runtime->waitUntil([&] { return runtime->count("engineCreate") == 1; }));
    auto second = spawn([&] { engine->ensureLoaded({}); });
    auto third = spawn([&] { engine->prepareForDictation(std::nullopt, std::nullopt); });
    EXPECT_FALSE(first.isDone());
    runtime->releaseEngineCreation();
    first.get();
    second.get();
    third.get();
  });
  EXPECT_EQ(runtime->count("engineCreate"), 1);
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
}

TEST_F(GemmaEngineLoading, AFailedLoadLeavesTheEngineUnloadedAndTheNextCallerTriesAgain) {
  engine->ensureLoaded({});
  auto before = engine->lastLoad();
  runtime->failNextEngineCreates(1);
  // A long-request preparation swallows the failure.
  engine->prepareForLongRequests();
  EXPECT_FALSE(engine->isLoaded());
  EXPECT_EQ(engine->loadedContextTokens(), 0);
  EXPECT_EQ(engine->lastLoad(), before);

  runtime->failNextEngineCreates(1);
  try {
    engine->ensureLoaded({});
    FAIL() << "the load failure was not reported";
  } catch (const litert::LiteRTFailure& failure) {
    EXPECT_EQ(failure.call(), "engine_create");
  }
  engine->ensureLoaded({});
  EXPECT_TRUE(engine->isLoaded());
}

TEST_F(GemmaEngineLoading, PreparationsReloadAtTheirSizesOnlyWhenTheSizeDiffers) {
  engine->prepareForLongRequests();
  EXPECT_EQ(engine->loadedContextTokens(), 16384);
  engine->ensureLoaded({});
  engine->prepareForDictation(std::nullopt, std::nullopt);
  EXPECT_EQ(engine->loadedContextTokens(), 4096);
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(16384, 4096));
  ASSERT_TRUE(engine->lastLoad());
  EXPECT_EQ(engine->lastLoad()->from, 16384);

  // With one size for both ("TESSARY_LLM_CONTEXT" of 8192) they never reload each other.
  auto settings = makeSettings();
  settings.context = ContextSizes::forOverride("8192");
  recreate(settings);
  engine->prepareForDictation(std::nullopt, std::nullopt);
  engine->prepareForLongRequests();
  engine->prepareForDictation(std::nullopt, std::nullopt);
  EXPECT_THAT(runtime->engineContextSizes(), ElementsAre(16384, 4096, 8192));
}

TEST_F(GemmaEngineLoading, ADictationPreparationWithoutTheModelDownloadsNothing) {
  fs::remove_all(root / "hub");
  engine->prepareForDictation(prompt("S", "hello\nworld"), shortOptions());
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(engine->isLoaded());
  EXPECT_EQ(runtime->count("engineCreate"), 0);
}

TEST_F(GemmaEngineLoading, UnloadReleasesTheEngineOnTheWorkerAndALaterRequestLoadsAgain) {
  engine->ensureLoaded({});
  engine->unload();
  EXPECT_FALSE(engine->isLoaded());
  EXPECT_EQ(engine->loadedContextTokens(), 0);
  EXPECT_TRUE(runtime->waitUntil([&] { return runtime->count("engineDelete") == 1; }));

  auto answer = collect(engine->generate(prompt(std::nullopt, "hi"), shortOptions()));
  EXPECT_FALSE(answer.error);
  EXPECT_EQ(runtime->count("engineCreate"), 2);
  // Every runtime call but cancel and engine deletion ran on the one worker thread.
  EXPECT_EQ(runtime->callThreads().size(), 1u);
}

}  // namespace
}  // namespace tessary::inference::testing
