#include <gtest/gtest.h>

#include <future>
#include <map>

#include "Gemma4/Download/Gemma4ModelCache.h"
#include "Gemma4/Pipeline/Gemma4Pipeline.h"
#include "Gemma4/tests/Download/FakeHub.h"
#include "Gemma4/tests/Download/OwnerQueue.h"

namespace tessary::gemma4 {
namespace {

using Kind = Gemma4Pipeline::State::Kind;

// Sessions that answer with what they saw, and can be held mid-reply.
struct FakeWorld {
  std::mutex mutex;
  std::vector<std::string> instructions;
  std::shared_ptr<std::promise<void>> gate;  // replies wait for it when set
  std::shared_future<void> gateOpen;
  int loads = 0;

  void hold() {
    gate = std::make_shared<std::promise<void>>();
    gateOpen = gate->get_future().share();
  }
  void release() { gate->set_value(); }
};

class FakeSession final : public Gemma4ChatSession {
 public:
  FakeSession(FakeWorld& world, std::string model) : world_(world), model_(std::move(model)) {}
  std::string respond(const std::string& prompt) override {
    std::string reply;
    streamResponse(prompt, [&](std::string piece) { reply += piece; });
    return reply;
  }
  void streamResponse(const std::string& prompt, const std::function<void(std::string)>& onPiece) override {
    std::shared_future<void> gate;
    {
      std::lock_guard lock(world_.mutex);
      if (world_.gate) gate = world_.gateOpen;
    }
    history_ += prompt + ";";
    onPiece(model_ + ":");
    if (gate.valid()) gate.wait();
    if (prompt == "fail") throw std::runtime_error("generation failed");
    onPiece(history_);
  }

 private:
  FakeWorld& world_;
  std::string model_;
  std::string history_;
};

class FakeContainer final : public Gemma4ModelContainer {
 public:
  FakeContainer(FakeWorld& world, std::string name) : world_(world), name_(std::move(name)) {}
  std::shared_ptr<Gemma4ChatSession> makeSession(const Gemma4ChatSettings& settings) override {
    std::lock_guard lock(world_.mutex);
    world_.instructions.push_back(settings.instructions);
    return std::make_shared<FakeSession>(world_, name_);
  }
  void loadAdapter(const std::filesystem::path&) override {}
  void fuseAdapter(const std::filesystem::path& folder) override {
    if (!std::filesystem::exists(folder)) throw std::runtime_error("no adapter");
  }

 private:
  FakeWorld& world_;
  std::string name_;
};

class FakeBackend final : public Gemma4PipelineBackend {
 public:
  explicit FakeBackend(FakeWorld& world) : world_(world) {}
  void registerModelTypes(bool) override {}
  std::shared_ptr<Gemma4ModelContainer> loadContainer(const std::filesystem::path& folder) override {
    ++world_.loads;
    if (folder.filename() == "broken") throw std::runtime_error("cannot load " + folder.string());
    return std::make_shared<FakeContainer>(world_, folder.filename().string());
  }

 private:
  FakeWorld& world_;
};

class Gemma4PipelineTest : public ::testing::Test {
 protected:
  std::exception_ptr loadFolder(const std::string& name) {
    std::optional<std::exception_ptr> result;
    pipeline.load(std::filesystem::path("/models") / name, false, [&](std::exception_ptr e) { result = e; });
    EXPECT_TRUE(owner.pumpUntil([&] { return result.has_value(); }));
    return *result;
  }
  struct Reply {
    std::optional<std::string> text;
    std::exception_ptr error;
    bool done = false;
  };
  Gemma4Pipeline::ReplyCompletion into(Reply& reply) {
    return [&reply](std::optional<std::string> text, std::exception_ptr error) {
      reply = Reply{std::move(text), error, true};
    };
  }
  static std::string message(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::vector<std::string> drain(const Gemma4Pipeline::Stream& stream) {
    std::vector<std::string> pieces;
    while (auto piece = stream->next()) pieces.push_back(*piece);
    return pieces;
  }

  FakeWorld world;
  testing::OwnerQueue owner;
  Gemma4Pipeline pipeline{owner.post(), std::make_shared<FakeBackend>(world)};
};

TEST_F(Gemma4PipelineTest, NothingWorksBeforeALoad) {
  EXPECT_EQ(pipeline.state().kind, Kind::unloaded);
  Reply reply;
  pipeline.chat("hi", std::nullopt, 0, 10, into(reply));
  ASSERT_TRUE(reply.done);
  EXPECT_EQ(message(reply.error), "Modele non charge. Appelez load() d'abord.");
  pipeline.continueChat("hi", into(reply));
  EXPECT_TRUE(reply.error);
  EXPECT_THROW(pipeline.chatStream("hi", std::nullopt, 0, 10), Gemma4PipelineError);
  EXPECT_THROW(pipeline.continueChatStream("hi"), Gemma4PipelineError);
  std::exception_ptr adapterError;
  pipeline.loadAdapter("/a", [&](std::exception_ptr e) { adapterError = e; });
  EXPECT_TRUE(adapterError);
  EXPECT_EQ(pipeline.state().kind, Kind::unloaded);
}

TEST_F(Gemma4PipelineTest, ChatStatesAndConversations) {
  ASSERT_FALSE(loadFolder("tiny"));
  EXPECT_TRUE(pipeline.isReady());

  world.hold();
  Reply first;
  pipeline.chat("one", std::nullopt, 0, 10, into(first));
  EXPECT_EQ(pipeline.state().kind, Kind::processing);
  EXPECT_FALSE(pipeline.isReady());
  world.release();
  ASSERT_TRUE(owner.pumpUntil([&] { return first.done; }));
  EXPECT_EQ(first.text, "tiny:one;");
  EXPECT_EQ(pipeline.state().kind, Kind::ready);
  EXPECT_EQ(world.instructions.back(), "Tu es un assistant utile.");
  world.gate.reset();

  Reply second;
  pipeline.continueChat("two", into(second));
  ASSERT_TRUE(owner.pumpUntil([&] { return second.done; }));
  EXPECT_EQ(second.text, "tiny:one;two;");  // the same conversation

  Reply fresh;
  pipeline.chat("three", std::string("Be short."), 0, 10, into(fresh));
  ASSERT_TRUE(owner.pumpUntil([&] { return fresh.done; }));
  EXPECT_EQ(fresh.text, "tiny:three;");  // a new conversation
  EXPECT_EQ(world.instructions.back(), "Be short.");

  Reply failed;
  pipeline.continueChat("fail", into(failed));
  ASSERT_TRUE(owner.pumpUntil([&] { return failed.done; }));
  EXPECT_EQ(message(failed.error), "generation failed");
  EXPECT_EQ(pipeline.state().kind, Kind::ready);

  pipeline.unload();
  EXPECT_EQ(pipeline.state().kind, Kind::unloaded);
  pipeline.continueChat("again", into(failed));
  EXPECT_EQ(message(failed.error), "Modele non charge. Appelez load() d'abord.");
}

TEST_F(Gemma4PipelineTest, AFailedLoadKeepsTheOldModelAndConversation) {
  ASSERT_FALSE(loadFolder("old"));
  Reply reply;
  pipeline.chat("a", std::nullopt, 0, 10, into(reply));
  ASSERT_TRUE(owner.pumpUntil([&] { return reply.done; }));

  const auto error = loadFolder("broken");
  ASSERT_TRUE(error);
  EXPECT_EQ(message(error), "cannot load /models/broken");
  EXPECT_EQ(pipeline.state().kind, Kind::unloaded);
  // The state is no lock: the old container still answers.
  Reply after;
  pipeline.chat("b", std::nullopt, 0, 10, into(after));
  ASSERT_TRUE(owner.pumpUntil([&] { return after.done; }));
  EXPECT_EQ(after.text, "old:b;");

  // Loading another model keeps the last conversation.
  ASSERT_FALSE(loadFolder("new"));
  pipeline.continueChat("c", into(after));
  ASSERT_TRUE(owner.pumpUntil([&] { return after.text == "old:b;c;"; }));
}

TEST_F(Gemma4PipelineTest, StreamsDrainAfterTheReaderLeaves) {
  ASSERT_FALSE(loadFolder("tiny"));
  const auto whole = pipeline.chatStream("x", std::nullopt, 0, 10);
  EXPECT_EQ(pipeline.state().kind, Kind::processing);
  EXPECT_EQ(drain(whole), (std::vector<std::string>{"tiny:", "x;"}));
  ASSERT_TRUE(owner.pumpUntil([&] { return pipeline.isReady(); }));

  world.hold();
  const auto left = pipeline.continueChatStream("y");
  EXPECT_EQ(left->next(), "tiny:");
  left->cancel();  // the reader stops after the first piece
  owner.drain();
  EXPECT_EQ(pipeline.state().kind, Kind::processing);
  world.release();
  ASSERT_TRUE(owner.pumpUntil([&] { return pipeline.isReady(); }));
  world.gate.reset();

  const auto failing = pipeline.continueChatStream("fail");
  EXPECT_EQ(failing->next(), "tiny:");
  EXPECT_THROW(failing->next(), std::runtime_error);
  ASSERT_TRUE(owner.pumpUntil([&] { return pipeline.isReady(); }));
}

TEST_F(Gemma4PipelineTest, MissingCatalogueModelWithoutDownloadTouchesNoNetwork) {
  const auto home = std::filesystem::temp_directory_path() / ("pipeline-" + std::to_string(::getpid()));
  setenv("HOME", home.c_str(), 1);
  Gemma4ModelCache::setCustomModelsDirectory(home / "models");
  std::optional<std::exception_ptr> result;
  pipeline.load(Gemma4Model::e2b4bit, false, false, std::nullopt, {}, [&](std::exception_ptr e) { result = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return result.has_value(); }));
  EXPECT_EQ(message(*result),
            "Modele 'mlx-community/gemma-4-e2b-it-4bit' non telecharge. Utilisez gemma4-cli download.");
  EXPECT_EQ(world.loads, 0);
  Gemma4ModelCache::setCustomModelsDirectory(std::nullopt);
  std::filesystem::remove_all(home);
}

TEST_F(Gemma4PipelineTest, DownloadsAMissingCatalogueModelThenLoadsIt) {
  testing::FakeHub hub;
  testing::DownloadEnvironment env(hub);
  hub.list({{"config.json", "{}"}, {"model.safetensors", "weights"}});
  std::atomic<int> reports{0};
  std::optional<std::exception_ptr> result;
  pipeline.load(Gemma4Model::e2b4bit, false, true, "token", [&](const Gemma4DownloadProgress&) { ++reports; },
                [&](std::exception_ptr e) { result = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_TRUE(pipeline.isReady());
  EXPECT_GT(reports.load(), 0);
  EXPECT_EQ(world.loads, 1);
  EXPECT_TRUE(Gemma4ModelCache::isDownloaded(Gemma4Model::e2b4bit));
}

TEST_F(Gemma4PipelineTest, AdaptersActOnTheLoadedContainer) {
  ASSERT_FALSE(loadFolder("tiny"));
  std::optional<std::exception_ptr> fused;
  pipeline.fuseAdapter("/no/such/adapter", [&](std::exception_ptr e) { fused = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return fused.has_value(); }));
  EXPECT_EQ(message(*fused), "no adapter");
  EXPECT_TRUE(pipeline.isReady());
}

}  // namespace
}  // namespace tessary::gemma4
