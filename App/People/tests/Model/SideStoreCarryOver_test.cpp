#include "App/People/Model/SideStoreCarryOver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "App/DiarizationComposition/VoiceprintStore.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

PendingPersonOp merge(std::vector<std::string> fromNames = {"Ann Lee"}, std::optional<std::string> intoName = "Bo") {
  PendingPersonOp op;
  op.kind = PendingPersonOp::Kind::merge;
  op.phase = PendingPersonOp::Phase::committed;
  op.from = "node_a";
  op.into = "node_b";
  op.fromNames = std::move(fromNames);
  op.intoName = std::move(intoName);
  return op;
}

class CarryOver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("carry-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void learn(VoiceprintStore& voices, const std::string& name) {
    std::vector<float> embedding(VoiceprintStore::kEmbeddingLength, 0.1f);
    voices.learnVoice(name, embedding, "space", Date{});
  }
  fs::path dir_;
};

TEST_F(CarryOver, NotesSummariesAndContactDetailsMerge) {
  PeopleStores people;
  people.stores.notes = {{"node_a", "  absorbed note \n"}, {"node_b", " own "}};
  people.stores.summaries = {{"node_a", {"theirs", SummaryRecord::Origin::authored, std::nullopt}},
                             {"node_b", {"mine", SummaryRecord::Origin::generated, "f"}}};
  Vault::PersonBio a, b;
  a.phone = "555";
  a.cleared = {"company"};
  a.alsoKnownAs = "ann, Cy";
  b.alsoKnownAs = "Bo, Ann";
  b.cleared = {"title"};
  people.stores.bios = {{"node_a", a}, {"node_b", b}};
  people.summaryProblem = {{"node_a", "x"}};
  mergePersonSideStores(people, merge());
  EXPECT_EQ(people.stores.notes, (StringDictionary{{"node_b", "own\nabsorbed note"}}));
  EXPECT_EQ(people.stores.summaries.at("node_b").text, "theirs");
  EXPECT_FALSE(people.stores.summaries.contains("node_a"));
  const auto& merged = people.stores.bios.at("node_b");
  EXPECT_EQ(merged.phone, "555");
  EXPECT_EQ(merged.cleared, (std::set<std::string>{"company", "title"}));
  EXPECT_EQ(merged.alsoKnownAs, "Bo, Ann, Cy");
  EXPECT_FALSE(people.stores.bios.contains("node_a"));
  EXPECT_TRUE(people.summaryProblem.empty());
}

TEST_F(CarryOver, BlankNotesAndGeneratedSummaries) {
  PeopleStores people;
  people.stores.notes = {{"node_a", " \n "}, {"node_b", " own "}};
  people.stores.summaries = {{"node_a", {"t", SummaryRecord::Origin::generated, std::nullopt}},
                             {"node_b", {"m", SummaryRecord::Origin::generated, std::nullopt}}};
  mergePersonSideStores(people, merge());
  EXPECT_EQ(people.stores.notes.at("node_b"), " own ");
  EXPECT_TRUE(people.stores.summaries.empty());
  EXPECT_EQ(people.stores.bios.at("node_b"), Vault::PersonBio{});
}

TEST_F(CarryOver, ApplySavesAndMovesVoicesNobodyElseAnswersTo) {
  VoiceprintStore voices(dir_);
  learn(voices, "Ann Lee");
  learn(voices, "Annie");
  PeopleStores people;
  people.stores.notes = {{"node_a", "n"}};
  std::map<std::string, std::set<std::string>> owners = {
      {PersonIdentity::normalize("Ann Lee"), {"node_a", "node_b"}},
      {PersonIdentity::normalize("Annie"), {"node_c"}}};
  const auto result = applyPersonOpToSideStores(people, merge({"Ann Lee", "Annie"}), owners, dir_, voices);
  EXPECT_EQ(result, PeopleWrite::saved());
  const auto names = voices.enrolledVoiceNames();
  EXPECT_TRUE(names.contains("bo"));
  EXPECT_TRUE(names.contains("annie"));
  EXPECT_FALSE(names.contains("ann lee"));
  EXPECT_EQ(readStringDictionarySidecar("x", dir_ / sidecar::kPersonNotes)->at("node_b"), "n");
}

TEST_F(CarryOver, FailuresStopTheRunAndKeepTheMemoryChange) {
  VoiceprintStore voices(dir_);
  PeopleStores people;
  people.stores.notes = {{"node_a", "n"}};
  people.stores.biosUnreadable = true;
  PendingPersonOp removal = merge();
  removal.kind = PendingPersonOp::Kind::remove;
  removal.into.reset();
  removal.intoName.reset();
  auto result = applyPersonOpToSideStores(people, removal, std::map<std::string, std::set<std::string>>{}, dir_, voices);
  EXPECT_EQ(result, PeopleWrite::refused("Your contact details couldn’t be read, so nothing was changed — the existing "
                                         "file was left alone."));
  EXPECT_TRUE(people.stores.notes.empty());
  people.stores.biosUnreadable = false;
  result = applyPersonOpToSideStores(people, removal, std::nullopt, dir_, voices);
  EXPECT_EQ(result.sentence,
            "Tessary couldn’t check who currently answers to their name, so their learned voice was left alone.");
}

}  // namespace
}  // namespace tessary::app
