// The engine over tiny target and drafter models in a temporary hub cache:
// loading states, the speculative rule and its fallback, dense streaming,
// structured answers and unloading.

// First, so that nothing else brings tensor headers in: callers of the
// engine must not need them.
#include "Inference/MLXEngine/MLXGemmaEngine.h"
#ifdef C10_API
#error "MLXGemmaEngine.h pulls in libtorch headers"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/Coding.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Inference/MLXEngine/MLXGemmaEngine.h"
#include "TinyGemma.h"

namespace tessary::inference {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testmodels::TinyModelShape;

const std::string kTargetRevision(40, 'a');
const std::string kDraftRevision(40, 'b');

GenOptions options(std::int64_t maxTokens, bool denseOnly, double temperature = 0) {
  GenOptions o;
  o.temperature = temperature;
  o.maxTokens = maxTokens;
  o.enforcesMaxTokens = true;
  o.denseOnly = denseOnly;
  return o;
}

// Records what the engine asks of the hub and "downloads" from a ready folder.
class FolderDownloader final : public ModelDownloader {
 public:
  struct Call {
    std::string id;
    std::optional<std::string> revision;
    std::vector<std::string> patterns;
    bool useLatest = true;
  };

  FolderDownloader(fs::path hubCacheRoot, std::vector<std::pair<PinnedHubModel, fs::path>> sources)
      : hubCacheRoot_(std::move(hubCacheRoot)), sources_(std::move(sources)) {}

  fs::path download(const std::string& id, const std::optional<std::string>& revision,
                    const std::vector<std::string>& patterns, bool useLatest,
                    const DownloadProgress& progress) override {
    calls.push_back({id, revision, patterns, useLatest});
    for (const auto& [pin, folder] : sources_) {
      if (pin.repo != id) continue;
      progress(0.25);
      testmodels::placeInHubCache(folder, pin, hubCacheRoot_);
      progress(1.0);
      return pin.snapshotDirectory(hubCacheRoot_);
    }
    throw TessaryError::notFound(id);
  }

  std::vector<Call> calls;

 private:
  fs::path hubCacheRoot_;
  std::vector<std::pair<PinnedHubModel, fs::path>> sources_;
};

class MLXEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testmodels::useOneComputeThread();
    root = fs::temp_directory_path() / ("mlx-engine-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [](const std::string& name, TinyModelShape shape) {
      testmodels::writeTinyGemma(root / "models" / name, shape);
      return root / "models" / name;
    };
    targetFolder = write("target", {1, 272, 64});
    drafterFolder = write("drafter", {2, 272, 64});
    wideDrafterFolder = write("wide", {3, 300, 64});
    // An assistant checkpoint type the runtime does not build.
    assistantFolder = write("assistant", {4, 272, 64, "gemma4_assistant"});
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    hubCache = root / (std::string("hub-") + info->name());
    fs::create_directories(hubCache);
    scheduler = ResourceScheduler::create();
  }

  void TearDown() override {
    scheduler.reset();
    fs::remove_all(hubCache);
  }

  static PinnedHubModel targetPin() {
    return testmodels::pinOfFolder(targetFolder, "tests/tiny-target", kTargetRevision);
  }
  static PinnedHubModel drafterPin(const fs::path& folder) {
    return testmodels::pinOfFolder(folder, "tests/tiny-drafter", kDraftRevision);
  }

  // The target and the given drafter ready in the hub cache; downloads fail the test.
  MLXGemmaEngineSettings settings(const fs::path& drafter = drafterFolder) {
    MLXGemmaEngineSettings s;
    s.model = targetPin();
    s.draft = drafterPin(drafter);
    testmodels::placeInHubCache(targetFolder, s.model, hubCache);
    testmodels::placeInHubCache(drafter, s.draft, hubCache);
    s.hubCacheRoot = hubCache;
    s.scheduler = scheduler;
    s.diagnostics = [this](const std::string& line) {
      std::lock_guard lock(linesMutex);
      lines.push_back(line);
    };
    s.makeDownloader = [](const fs::path&) -> std::shared_ptr<ModelDownloader> {
      ADD_FAILURE() << "nothing should be downloaded";
      throw TessaryError::unsupported("no downloads here");
    };
    return s;
  }

  std::vector<std::string> takeLines() {
    std::lock_guard lock(linesMutex);
    return std::exchange(lines, {});
  }

  static inline fs::path root, targetFolder, drafterFolder, wideDrafterFolder, assistantFolder;
  fs::path hubCache;
  std::shared_ptr<ResourceScheduler> scheduler;
  std::mutex linesMutex;
  std::vector<std::string> lines;
};

TEST_F(MLXEngine, DenseAnswerStreamsEndsAndReloadsAfterUnload) {
  MLXGemmaEngine engine(settings());
  EXPECT_FALSE(engine.isLoaded());
  EXPECT_EQ(engine.missingComponents(),
            (std::set{MLXGemmaEngine::Component::weights, MLXGemmaEngine::Component::drafter}));

  // A request on an empty engine loads both parts first.
  const Prompt prompt{"Be brief.", "Hello there"};
  auto pieces = engine.generate(prompt, options(12, true));
  std::vector<std::string> received;
  while (auto piece = pieces->next()) received.push_back(*piece);
  ASSERT_FALSE(received.empty());
  std::string text;
  for (const auto& piece : received) text += piece;
  EXPECT_TRUE(engine.isLoaded());
  EXPECT_TRUE(engine.missingComponents().empty());
  EXPECT_TRUE(scheduler->residentRoles().count(ResourceRole::generation));
  EXPECT_TRUE(takeLines().empty()) << "the dense path writes no MTP line";

  // A loaded engine loads nothing and reports no progress.
  int progressCalls = 0;
  engine.ensureLoaded([&](double) { ++progressCalls; });
  EXPECT_EQ(progressCalls, 0);

  engine.unload();
  EXPECT_FALSE(engine.isLoaded());
  EXPECT_EQ(engine.missingComponents().size(), 2u);
  EXPECT_EQ(collectText(engine.generate(prompt, options(12, true))), text) << "greedy answers repeat";
  EXPECT_TRUE(engine.isLoaded());

  // Without enforcement there is no token limit; a consumer that stops listening stops the request.
  GenOptions unlimited = options(1, true);
  unlimited.enforcesMaxTokens = false;
  auto endless = engine.generate(prompt, unlimited);
  std::string longer;
  for (int i = 0; i < 40; ++i) {
    auto piece = endless->next();
    if (!piece) break;
    longer += *piece;
  }
  endless->cancel();
  EXPECT_GT(longer.size(), text.size()) << "maxTokens 1 was not a limit";
}

TEST_F(MLXEngine, SpeculativeDecodingServesPromptsOfAtMost700Characters) {
  MLXGemmaEngine engine(settings());
  // 100 characters of "e" with a combining acute accent: 300 bytes, 100 characters.
  std::string system;
  for (int i = 0; i < 100; ++i) system += "e\xCC\x81";
  const Prompt at700{system, std::string(600, 'a')};
  const Prompt at701{system, std::string(601, 'a')};
  const std::string mtpLine =
      R"(\[GemmaEngine\] MTP proposed=[0-9]+ accepted=[0-9]+ passthrough=none tok/s=[0-9]+\.[0-9]
)";

  const std::string dense700 = collectText(engine.generate(at700, options(16, true)));
  EXPECT_TRUE(takeLines().empty());
  const std::string speculative700 = collectText(engine.generate(at700, options(16, false)));
  EXPECT_THAT(takeLines(), ElementsAre(MatchesRegex(mtpLine)));
  EXPECT_EQ(speculative700, dense700) << "greedy speculative decoding changes nothing";
  EXPECT_FALSE(dense700.empty());

  collectText(engine.generate(at701, options(16, false)));
  EXPECT_TRUE(takeLines().empty()) << "701 characters take the dense path";
  // Sampling goes the same way.
  collectText(engine.generate(at700, options(8, false, 0.7)));
  EXPECT_THAT(takeLines(), ElementsAre(MatchesRegex(mtpLine)));
}

TEST_F(MLXEngine, AFailedSpeculativeAttemptFallsBackOnlyBeforeItsFirstPiece) {
  const Prompt prompt{std::nullopt, "Hi"};
  std::string dense;
  {
    // A drafter of another vocabulary fails before any text: one line, then the dense answer.
    MLXGemmaEngine engine(settings(wideDrafterFolder));
    dense = collectText(engine.generate(prompt, options(10, true)));
    EXPECT_EQ(collectText(engine.generate(prompt, options(10, false))), dense);
    EXPECT_THAT(takeLines(),
                ElementsAre("[GemmaEngine] MTP unavailable for this input (Unsupported: the drafter's "
                            "vocabulary (300 tokens) differs from the model's (272)); falling back to "
                            "dense.\n"));
  }
  {
    // A failure after the first piece ends the stream with that error; what arrived stays.
    auto s = settings();
    s.faultHook = [](std::string_view step) {
      if (step == "speculative.piece") throw TessaryError::invalidInput("drafter lost");
    };
    MLXGemmaEngine engine(std::move(s));
    auto pieces = engine.generate(prompt, options(10, false));
    std::string received;
    try {
      while (auto piece = pieces->next()) received += *piece;
      ADD_FAILURE() << "the stream ended normally";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.message(), "drafter lost");
    }
    EXPECT_FALSE(received.empty());
    EXPECT_TRUE(dense.starts_with(received));
    EXPECT_TRUE(takeLines().empty());
  }
}

TEST_F(MLXEngine, StructuredAnswersAreCleanedCheckedAndDecoded) {
  auto s = settings();
  std::string canned;
  std::vector<std::vector<ChatMessage>> asked;
  s.answerOverride = [&](const std::vector<ChatMessage>& messages) -> std::optional<std::string> {
    asked.push_back(messages);
    return canned;
  };
  MLXGemmaEngine engine(std::move(s));
  const auto decode = [&](std::string answer) {
    canned = std::move(answer);
    return generateStructured<std::vector<int>>(engine, Prompt{"Sys", "Extract"},
                                                JSONSchema{"{\"type\":\"array\"}"}, "Numbers");
  };

  EXPECT_EQ(decode("\n```json\n[1, 2]\n```\n"), (std::vector<int>{1, 2}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            (std::vector<ChatMessage>{
                {"system", "Sys"},
                {"user",
                 "Extract\n\nRespond with ONLY valid JSON conforming to this schema:\n{\"type\":\"array\"}"
                 "\nNo markdown fences, no commentary."}}));
  EXPECT_TRUE(engine.isLoaded()) << "the request loaded the models itself";
  EXPECT_EQ(decode("[3]"), (std::vector<int>{3}));
  // Only the outer fence goes: one inside a string value is part of the answer.
  canned = "```json\n[\"```x```\"]\n```";
  EXPECT_EQ(generateStructured<std::vector<std::string>>(engine, Prompt{std::nullopt, "Q"}, JSONSchema{"{}"},
                                                         "Texts"),
            (std::vector<std::string>{"```x```"}));
  // Text before the first fence is not stripped.
  EXPECT_THROW(decode("Here:\n```json\n[1]\n```"), json::DecodingError);
  try {
    decode("[\"\xC3\"]");
    ADD_FAILURE() << "ill-formed UTF-8 was decoded";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::invalidInput("Gemma returned non-UTF8 output"));
  }
}

TEST_F(MLXEngine, ADrafterFailureLeavesTheWeightsLoadedAndIsRetriedAlone) {
  auto s = settings(assistantFolder);
  const fs::path legacyDraft = root / "legacy-draft";
  fs::remove_all(legacyDraft);
  s.draftDirectory = legacyDraft;
  MLXGemmaEngine engine(std::move(s));

  std::vector<double> progress;
  EXPECT_THROW(engine.ensureLoaded([&](double f) { progress.push_back(f); }), TessaryError);
  EXPECT_THAT(progress, ElementsAre(1.0)) << "the weights came from a ready folder";
  EXPECT_EQ(engine.missingComponents(), std::set{MLXGemmaEngine::Component::drafter});
  EXPECT_FALSE(engine.isLoaded());
  // A request meets the same loading error.
  EXPECT_THROW(collectText(engine.generate(Prompt{std::nullopt, "Hi"}, options(4, true))), TessaryError);

  // A complete drafter in the legacy folder is taken on the next call; the weights are not loaded again.
  // (Its configuration names the text model type, padded to the pinned size.)
  fs::copy(assistantFolder, legacyDraft, fs::copy_options::recursive);
  std::string config = files::readFile(drafterFolder / "config.json");
  config.append(fs::file_size(assistantFolder / "config.json") - config.size(), ' ');
  files::writeFileAtomically(legacyDraft / "config.json", config);
  progress.clear();
  engine.ensureLoaded([&](double f) { progress.push_back(f); });
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(engine.isLoaded());
  EXPECT_TRUE(engine.missingComponents().empty());
}

TEST_F(MLXEngine, MissingModelsAreDownloadedAtTheirPinnedRevisions) {
  MLXGemmaEngineSettings s = settings();
  fs::remove_all(hubCache);  // neither model is present
  auto downloader = std::make_shared<FolderDownloader>(
      hubCache,
      std::vector<std::pair<PinnedHubModel, fs::path>>{{s.model, targetFolder}, {s.draft, drafterFolder}});
  s.makeDownloader = [&](const fs::path& cacheRoot) -> std::shared_ptr<ModelDownloader> {
    EXPECT_EQ(cacheRoot, hubCache);
    return downloader;
  };
  EXPECT_TRUE(MLXGemmaEngine::languageModelReadiness(hubCache, std::nullopt, std::nullopt) ==
              AssetReadiness::missing());
  const PinnedHubModel target = s.model;
  MLXGemmaEngine engine(std::move(s));

  std::vector<double> progress;
  engine.ensureLoaded([&](double f) { progress.push_back(f); });
  EXPECT_TRUE(engine.isLoaded());
  // Only the weights' download reports progress, and no extra 1.0 follows it.
  EXPECT_THAT(progress, ElementsAre(0.25, 1.0));
  ASSERT_EQ(downloader->calls.size(), 2u);
  EXPECT_EQ(downloader->calls[0].id, "tests/tiny-target");
  EXPECT_EQ(downloader->calls[0].revision, kTargetRevision);
  EXPECT_FALSE(downloader->calls[0].useLatest);
  std::vector<std::string> names;
  for (const auto& [name, size] : target.requiredFiles) names.push_back(name);
  EXPECT_EQ(downloader->calls[0].patterns, names);
  EXPECT_EQ(downloader->calls[1].id, "tests/tiny-drafter");
  EXPECT_EQ(downloader->calls[1].revision, kDraftRevision);
}

}  // namespace
}  // namespace tessary::inference
