// The runtime over a tiny random Gemma 4 model, driven through the binding as
// the engine drives it, with the model's own generation loop as reference.
#include <ATen/Parallel.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Clock.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/LLM/Generation.h"
#include "LiteRTRuntime/Binding/LiteRT.h"
#include "LiteRTRuntime/Gemma/GemmaNativeRuntime.h"
#include "LiteRTRuntime/Gemma/TextStreamer.h"
#include "TinyGemmaFolder.h"

namespace tessary::litert {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPrompt = "<|turn>user\nhello hi<turn|>\n<|turn>model\n";

struct Outcome {
  std::string text;
  std::size_t pieces = 0;
  std::optional<std::string> failure;
};

Outcome readAll(Channel<std::string>& stream) {
  Outcome outcome;
  try {
    while (auto piece = stream.next()) {
      outcome.text += *piece;
      ++outcome.pieces;
    }
  } catch (const LiteRTFailure& failure) {
    outcome.failure = failure.description();
  }
  return outcome;
}

// Chunks of a decode driven on the native runtime directly; `onText` runs on
// the runtime's thread for each text chunk.
struct ChunkLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<NativeChunk> chunks;
  bool ended = false;
  std::function<void(ChunkLog&)> onText;

  static void callback(void* userData, const NativeChunk& chunk) {
    auto* log = static_cast<ChunkLog*>(userData);
    {
      std::lock_guard lock(log->mutex);
      log->chunks.push_back(chunk);
      log->ended = log->ended || chunk.error || chunk.isFinal;
    }
    log->changed.notify_all();
    if (!chunk.error && !chunk.isFinal && log->onText) log->onText(*log);
  }
  bool waitForEnd() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, [&] { return ended; });
  }
};

class GemmaRuntimeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A model this small runs fastest on one thread; more only spin.
    at::set_num_threads(1);
    folder = new fs::path(testing::writeTinyGemmaFolder(7));
    if (!gemma4::ModelTypeRegistry::shared().contains("gemma4")) {
      gemma4::Gemma4Registration::registerModelTypes(false);
    }
    reference = new gemma4::LoadedModel(gemma4::loadModelFolder(*folder));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder);
    delete reference;
    delete folder;
  }

  void SetUp() override {
    enginesBefore = LiteRTEngine::liveCount();
    engine = makeEngine(*folder, 256);
  }

  // Drives the binding's delayed session releases out on the manual clock
  // until every engine of this test is deleted, then checks the runtime
  // freed every native object.
  void TearDown() override {
    engine.reset();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (LiteRTEngine::liveCount() > enginesBefore && std::chrono::steady_clock::now() < deadline) {
      if (clock->sleeperCount() > 0) clock->advance(1s);
      std::this_thread::yield();
    }
    EXPECT_EQ(LiteRTEngine::liveCount(), enginesBefore);
    EXPECT_EQ(native->liveObjectCount(), 0u);
  }

  std::shared_ptr<LiteRTEngine> makeEngine(const fs::path& path, std::int64_t maxNumTokens) {
    LiteRTEngineOptions options;
    options.modelPath = path.string();
    options.maxNumTokens = maxNumTokens;
    options.cacheDirectory = (*folder / "runtime-cache").string();  // accepted, unused
    return LiteRTEngine::create(options, runtime);
  }

  std::shared_ptr<Channel<std::string>> decode(LiteRTSession& session) {
    return Clock::withClock(clock, [&] { return session.decode(); });
  }

  // What the model's own loop generates after the prompt, as text.
  static std::string referenceText(std::int64_t maxTokens, std::size_t* tokenCount = nullptr) {
    std::vector<std::int64_t> prompt = reference->tokenizer->encode(kPrompt, true);
    gemma4::GenerateParameters greedy;
    greedy.maxTokens = maxTokens;
    std::set<std::int64_t> stops = {1, 4};
    std::vector<std::int64_t> ids = gemma4::generate(*reference->model, prompt, greedy, stops);
    if (tokenCount) *tokenCount = ids.size();
    if (!ids.empty() && stops.count(ids.back())) ids.pop_back();
    return gemma::validUtf8(reference->tokenizer->decode(ids, true), false, nullptr);
  }

  static fs::path* folder;
  static gemma4::LoadedModel* reference;
  std::shared_ptr<NativeRuntime> runtime = makeGemmaNativeRuntime();
  gemma::GemmaNativeRuntime* native = static_cast<gemma::GemmaNativeRuntime*>(runtime.get());
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::int64_t enginesBefore = 0;
  std::shared_ptr<LiteRTEngine> engine;
};

fs::path* GemmaRuntimeTest::folder = nullptr;
gemma4::LoadedModel* GemmaRuntimeTest::reference = nullptr;

TEST_F(GemmaRuntimeTest, CountsTokensAndRefusesWhatItCannotLoad) {
  EXPECT_EQ(engine->tokenCount("ab ab"), 3);
  EXPECT_EQ(engine->tokenCount("\xC3\xA9"), 2);  // two byte-fallback pieces
  EXPECT_EQ(engine->tokenCount("<|turn>user\n"), 1 + 4 + 1);

  const fs::path bundle = *folder / "gemma-4-E4B-it.litertlm";
  std::ofstream(bundle) << "not a folder";
  struct Case {
    fs::path path;
    std::string says;
  };
  for (const auto& c :
       {Case{bundle, "single-file model bundle"}, Case{*folder / "absent", "no model folder"}}) {
    try {
      makeEngine(c.path, 256);
      ADD_FAILURE() << "loaded " << c.path;
    } catch (const LiteRTFailure& failure) {
      EXPECT_EQ(failure.call(), "engine_create");
      EXPECT_NE(failure.code(), 0u);
      ASSERT_TRUE(failure.message());
      EXPECT_NE(failure.message()->find(c.says), std::string::npos) << *failure.message();
    }
  }
  fs::remove(bundle);
}

TEST_F(GemmaRuntimeTest, GreedyDecodeFollowsTheModelAndEndsAtTheOutputLimit) {
  std::size_t naturalLength = 0;
  const std::string full = referenceText(24, &naturalLength);
  ASSERT_EQ(naturalLength, 24u) << "the seeded model should not end its turn this early";
  for (std::int64_t limit : {3, 24}) {
    SCOPED_TRACE(limit);
    auto session = engine->makeSession(LiteRTSampling::greedy(), limit);
    session->prefill(kPrompt);
    const Outcome outcome = readAll(*decode(*session));
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.text, referenceText(limit));
    EXPECT_GT(outcome.pieces, 0u);
    session->close();
  }
  // Sampled decodes repeat from their seed.
  std::vector<std::string> sampled;
  for (int run = 0; run < 2; ++run) {
    auto session = engine->makeSession({0.9, 20, 0.95, 1234}, 16);
    session->prefill(kPrompt);
    sampled.push_back(readAll(*decode(*session)).text);
    session->close();
  }
  EXPECT_EQ(sampled[0], sampled[1]);
}

TEST_F(GemmaRuntimeTest, ClonesAndCheckpointsContinueLikeTheOriginal) {
  auto session = engine->makeSession(LiteRTSampling::greedy(), 10);
  session->prefill("<|turn>user\nhello");
  session->saveCheckpoint("question");
  auto copy = session->clone();
  // Both continue the same state: the rest of the prompt, longer than the
  // sliding window, then the same greedy answer.
  session->prefill(" hi<turn|>\n<|turn>model\n");
  copy->prefill(" hi<turn|>\n<|turn>model\n");
  const std::string original = readAll(*decode(*session)).text;
  EXPECT_EQ(original, referenceText(10));
  EXPECT_EQ(readAll(*decode(*copy)).text, original);

  session->rewind("question");
  session->prefill(" hi<turn|>\n<|turn>model\n");
  EXPECT_EQ(readAll(*decode(*session)).text, original);

  try {
    session->rewind("never saved");
    ADD_FAILURE() << "rewound to an unknown checkpoint";
  } catch (const LiteRTFailure& failure) {
    EXPECT_EQ(failure.call(), "session_rewind_to_checkpoint");
  }
  session->close();
  copy->close();
}

TEST_F(GemmaRuntimeTest, ContextLimitRefusesLongInputAndEndsDecodeQuietly) {
  const std::int64_t promptTokens = engine->tokenCount(kPrompt) + 1;  // with the opening token
  engine = makeEngine(*folder, promptTokens + 5);
  auto session = engine->makeSession(LiteRTSampling::greedy(), 100);
  try {
    session->prefill(std::string(40, 'x'));
    ADD_FAILURE() << "a prompt longer than the context was accepted";
  } catch (const LiteRTFailure& failure) {
    EXPECT_EQ(failure.call(), "session_run_prefill");
    EXPECT_NE(failure.message()->find("too long"), std::string::npos);
  }
  session->prefill(kPrompt);
  const Outcome outcome = readAll(*decode(*session));
  EXPECT_EQ(outcome.failure, std::nullopt);
  EXPECT_EQ(outcome.text, referenceText(5));
  session->close();
}

class NativeDecodeTest : public GemmaRuntimeTest {
 protected:
  Handle newPrefilledSession(std::int32_t maxOutputTokens) {
    Handle config = 0, session = 0, input = 0;
    EXPECT_EQ(runtime->sessionConfigCreate(&config), 0u);
    EXPECT_EQ(runtime->sessionConfigSetMaxOutputTokens(config, maxOutputTokens), 0u);
    EXPECT_EQ(runtime->engineCreateSession(engine->handle(), config, &session), 0u);
    runtime->sessionConfigDelete(config);
    EXPECT_EQ(runtime->inputDataCreate(0, kPrompt.data(), kPrompt.size(), &input), 0u);
    EXPECT_EQ(runtime->sessionRunPrefill(session, &input, 1), 0u);
    runtime->inputDataDelete(input);
    return session;
  }
};

TEST_F(NativeDecodeTest, CancelOrDeleteMidDecodeEndsWithACancellationChunk) {
  struct Case {
    std::string name;
    std::function<void(NativeRuntime&, Handle)> stop;
    bool deletes;
  };
  const std::vector<Case> cases = {
      {"cancel", [](NativeRuntime& r, Handle s) { r.sessionCancelProcess(s); }, false},
      {"delete", [](NativeRuntime& r, Handle s) { r.sessionDelete(s); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle session = newPrefilledSession(200);
    ChunkLog log;
    log.onText = [&](ChunkLog&) { c.stop(*runtime, session); };
    ASSERT_EQ(runtime->sessionRunDecodeAsync(session, &ChunkLog::callback, &log), 0u);
    ASSERT_TRUE(log.waitForEnd());
    native->liveObjectCount();  // lets queued work finish
    std::lock_guard lock(log.mutex);
    ASSERT_FALSE(log.chunks.empty());
    ASSERT_TRUE(log.chunks.back().error);
    EXPECT_NE(log.chunks.back().error->find("CANCELLED"), std::string::npos);
    EXPECT_LT(log.chunks.size(), 10u);  // stopped at the next token, not at the limit
    if (c.deletes) {
      EXPECT_EQ(native->liveSessionCount(), 0u);
    } else {
      // A cancelled session refuses more work until it is deleted.
      Handle input = 0;
      ASSERT_EQ(runtime->inputDataCreate(0, "x", 1, &input), 0u);
      EXPECT_NE(runtime->sessionRunPrefill(session, &input, 1), 0u);
      runtime->inputDataDelete(input);
      runtime->sessionDelete(session);
    }
  }
}

TEST_F(NativeDecodeTest, EngineDeletedDuringADecodeLeavesTheSessionWorking) {
  Handle settings = 0, engineHandle = 0, config = 0, session = 0, input = 0;
  ASSERT_EQ(runtime->engineSettingsCreate(folder->string(), "cpu", &settings), 0u);
  ASSERT_EQ(runtime->engineCreate(settings, &engineHandle), 0u);
  runtime->engineSettingsDelete(settings);
  ASSERT_EQ(runtime->sessionConfigCreate(&config), 0u);
  ASSERT_EQ(runtime->sessionConfigSetMaxOutputTokens(config, 6), 0u);
  ASSERT_EQ(runtime->engineCreateSession(engineHandle, config, &session), 0u);
  runtime->sessionConfigDelete(config);
  ASSERT_EQ(runtime->inputDataCreate(0, kPrompt.data(), kPrompt.size(), &input), 0u);
  ASSERT_EQ(runtime->sessionRunPrefill(session, &input, 1), 0u);
  runtime->inputDataDelete(input);

  ChunkLog log;
  ASSERT_EQ(runtime->sessionRunDecodeAsync(session, &ChunkLog::callback, &log), 0u);
  runtime->engineDelete(engineHandle);
  ASSERT_TRUE(log.waitForEnd());
  {
    std::lock_guard lock(log.mutex);
    std::string text;
    for (const auto& chunk : log.chunks) text += chunk.text.value_or("");
    EXPECT_EQ(text, referenceText(6));
    EXPECT_EQ(log.chunks.back().error, std::optional<std::string>("Max number of tokens reached"));
  }
  Handle copy = 0;
  EXPECT_EQ(runtime->sessionClone(session, &copy), 0u);
  runtime->sessionDelete(copy);
  runtime->sessionDelete(session);
}

TEST_F(GemmaRuntimeTest, StreamCancelThenCloseWhileDecodingIsSafe) {
  for (int round = 0; round < 3; ++round) {
    auto session = engine->makeSession(LiteRTSampling::greedy(), 200);
    session->prefill(kPrompt);
    auto stream = decode(*session);
    stream->next();
    // The engine's path when its consumer gives up: cancel the stream, then
    // close the session at once although the decode may still be stopping.
    stream->cancel();
    session->close();
  }
  // Every native session goes once its decode has ended.
  EXPECT_EQ(native->liveSessionCount(), 0u);
}

}  // namespace
}  // namespace tessary::litert
