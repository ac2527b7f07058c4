#include "App/People/Model/AcceptanceRecord.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "App/Shell/Rules/SidecarError.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

class RecordFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("accept-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string bytes() { return files::readFile(dir_ / sidecar::kAcceptedActions); }
  fs::path dir_;
  bool failWrites_ = false;
  files::FaultHook hook_ = [this](std::string_view step, const fs::path&) {
    if (failWrites_ && step == "write") throw std::runtime_error("disk full");
  };
};

TEST(AcceptanceKey, NodeOrText) {
  Vault::ActionItem item;
  item.text = "  Send THE deck\t";
  EXPECT_EQ(acceptanceKey(item, std::string("doc_1")), "text:doc_1|send the deck");
  EXPECT_EQ(acceptanceKey(item, std::nullopt), "text:|send the deck");
  item.nodeID = "node_x";
  EXPECT_EQ(acceptanceKey(item, std::string("doc_1")), "node:node_x");
  EXPECT_EQ(acceptedNodeKeys({"a", "b"}), (std::set<std::string>{"node:a", "node:b"}));
}

TEST_F(RecordFolder, UnreadableRecordRefusesWritesUntilRetried) {
  std::ofstream(dir_ / sidecar::kAcceptedActions) << "[1,2";
  AcceptanceRecord record(dir_);
  record.load();
  EXPECT_TRUE(record.unreadable());
  EXPECT_EQ(record.problem(),
            "Your accepted action items couldn’t be read, so accepting is paused until they can. Nothing was changed.");
  EXPECT_THROW(record.set("node:a", "a", false), SidecarError);
  EXPECT_FALSE(record.prune("a").ok);
  EXPECT_EQ(bytes(), "[1,2");
  EXPECT_FALSE(record.retry());
  EXPECT_EQ(record.problem(), "Your accepted action items still couldn’t be read. Nothing was changed.");
  std::ofstream(dir_ / sidecar::kAcceptedActions) << R"({"node:a":"a"})";
  EXPECT_TRUE(record.retry());
  EXPECT_FALSE(record.problem());
  EXPECT_EQ(record.nodeFor("node:a"), "a");
}

TEST_F(RecordFolder, PruneKeepsDemoKeysAndPutsKeysBackWhenNotWritten) {
  AcceptanceRecord record(dir_, hook_);
  record.load();
  record.set("text:doc|a", "n1", true);
  record.set("text:demo|a", "n1", false);
  record.set("node:n2", "n2", false);
  EXPECT_TRUE(record.names("n1"));
  EXPECT_TRUE(record.created("n1"));

  failWrites_ = true;
  const auto failed = record.prune("n1");
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.unmarked.empty());
  EXPECT_TRUE(failed.logLine->starts_with("[commitment] could not prune the acceptance record for n1: "));
  EXPECT_EQ(record.nodeFor("text:doc|a"), "n1");  // memory still matches the file
  failWrites_ = false;

  const auto pruned = record.prune("n1");
  EXPECT_TRUE(pruned.ok);
  EXPECT_EQ(pruned.unmarked, (std::vector<std::string>{"text:doc|a"}));
  EXPECT_EQ(record.nodeFor("text:demo|a"), "n1");
  EXPECT_FALSE(record.created("n1"));
  EXPECT_TRUE(record.prune("unknown").ok);

  AcceptanceRecord reread(dir_);
  reread.load();
  EXPECT_EQ(reread.entries(), record.entries());
}

TEST_F(RecordFolder, SetAndRemoveRollBackOnAFailedWrite) {
  AcceptanceRecord record(dir_, hook_);
  record.load();
  record.set("k", "n1", true);
  failWrites_ = true;
  EXPECT_THROW(record.set("k2", "n2", true), SidecarError);
  EXPECT_FALSE(record.nodeFor("k2"));
  EXPECT_THROW(record.remove("k"), SidecarError);
  EXPECT_EQ(record.nodeFor("k"), "n1");
  failWrites_ = false;
  record.remove("k");
  EXPECT_FALSE(record.created("n1"));
}

}  // namespace
}  // namespace tessary::app
