#include <gtest/gtest.h>

#include <stdexcept>

#include "Inference/Hub/HubBridge.h"
#include "Inference/Hub/TokenizerBridge.h"

namespace tessary::inference {
namespace {

namespace fs = std::filesystem;

class RecordingHub final : public HubSnapshotDownloader {
 public:
  fs::path downloadSnapshot(const SnapshotRequest& request, const DownloadProgress& progress) override {
    requests.push_back(request);
    if (progress) progress(1.0);
    return "/cache/snapshot";
  }
  std::vector<SnapshotRequest> requests;
};

TEST(HubBridge, AsksTheClientForTheGivenRevisionOrMain) {
  auto hub = std::make_shared<RecordingHub>();
  HubBridge bridge(hub);
  double heard = 0;
  EXPECT_EQ(bridge.download("o/n", std::nullopt, {"*.json"}, false, [&](double f) { heard = f; }),
            fs::path("/cache/snapshot"));
  EXPECT_EQ(bridge.download("o/n", "0123456789012345678901234567890123456789", {}, true, {}),
            fs::path("/cache/snapshot"));
  ASSERT_EQ(hub->requests.size(), 2u);
  EXPECT_EQ(hub->requests[0].repo, (RepositoryID{"o", "n"}));
  EXPECT_EQ(hub->requests[0].revision, "main");
  EXPECT_EQ(hub->requests[0].matching, std::vector<std::string>{"*.json"});
  EXPECT_FALSE(hub->requests[0].localFilesOnly);
  EXPECT_EQ(hub->requests[0].maxConcurrentDownloads, 8);
  EXPECT_EQ(hub->requests[1].revision, "0123456789012345678901234567890123456789");  // latest flag ignored
  EXPECT_EQ(heard, 1.0);
}

TEST(HubBridge, RefusesABadIdBeforeAnyDownload) {
  auto hub = std::make_shared<RecordingHub>();
  try {
    HubBridge(hub).download("not a repository", std::nullopt, {}, false, {});
    FAIL() << "expected invalidRepositoryID";
  } catch (const DownloaderError& error) {
    EXPECT_EQ(error.kind(), DownloaderError::Kind::invalidRepositoryID);
    EXPECT_EQ(error.id(), "not a repository");
  }
  EXPECT_TRUE(hub->requests.empty());
}

class FakeTokenizer final : public LibraryTokenizer {
 public:
  std::vector<std::int64_t> encode(const std::string& text, bool special) const override {
    return {static_cast<std::int64_t>(text.size()), special ? 1 : 0};
  }
  std::string decode(const std::vector<std::int64_t>& ids, bool skip) const override {
    return std::to_string(ids.size()) + (skip ? "s" : "k");
  }
  std::optional<std::int64_t> convertTokenToId(const std::string& token) const override {
    return token == "<bos>" ? std::optional<std::int64_t>(2) : std::nullopt;
  }
  std::optional<std::string> convertIdToToken(std::int64_t id) const override {
    return id == 2 ? std::optional<std::string>("<bos>") : std::nullopt;
  }
  std::optional<std::string> bosToken() const override { return "<bos>"; }
  std::optional<std::string> eosToken() const override { return "<eos>"; }
  std::optional<std::string> unknownToken() const override { return std::nullopt; }
  std::vector<std::int64_t> applyChatTemplate(const std::vector<ChatMessage>& messages,
                                              const std::optional<ChatTools>&,
                                              const std::optional<ChatContext>& context) const override {
    if (messages.empty()) throw LibraryTokenizerError::missingChatTemplate();
    if (messages.front().role == "bad") throw std::runtime_error("template failed");
    return {static_cast<std::int64_t>(messages.size()), context && context->count("enable_thinking") ? 1 : 0};
  }
};

TEST(TokenizerBridge, ForwardsEveryRequestAndTranslatesOnlyAMissingTemplate) {
  fs::path askedFolder;
  TokenizerFolderLoader loader([&](const fs::path& folder) {
    askedFolder = folder;
    return std::make_shared<FakeTokenizer>();
  });
  std::shared_ptr<ModelTokenizer> tokenizer = loader.load("/models/tiny");
  EXPECT_EQ(askedFolder, fs::path("/models/tiny"));

  EXPECT_EQ(tokenizer->encode("abc", true), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(tokenizer->decode({1, 2}, false), "2k");
  EXPECT_EQ(tokenizer->convertTokenToId("<bos>"), 2);
  EXPECT_EQ(tokenizer->convertIdToToken(2), "<bos>");
  EXPECT_EQ(tokenizer->eosToken(), "<eos>");
  EXPECT_EQ(tokenizer->unknownToken(), std::nullopt);
  ChatContext thinking{{"enable_thinking", true}};
  EXPECT_EQ(tokenizer->applyChatTemplate({{"user", "hi"}}, std::nullopt, thinking),
            (std::vector<std::int64_t>{1, 1}));

  EXPECT_THROW(tokenizer->applyChatTemplate({}, std::nullopt, std::nullopt), ModelTokenizerError);
  EXPECT_THROW(tokenizer->applyChatTemplate({{"bad", "x"}}, std::nullopt, std::nullopt), std::runtime_error);
}

TEST(TokenizerFolderLoader, PassesTheLibrarysErrorsUnchanged) {
  TokenizerFolderLoader loader([](const fs::path&) -> std::shared_ptr<LibraryTokenizer> {
    throw std::invalid_argument("no tokenizer.json");
  });
  EXPECT_THROW(loader.load("/empty"), std::invalid_argument);
}

}  // namespace
}  // namespace tessary::inference
