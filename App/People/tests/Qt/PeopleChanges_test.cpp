#include "App/People/Qt/PeopleChanges.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>

#include "App/DiarizationComposition/VoiceprintStore.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

class PeopleChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pchg-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    index_ = std::make_shared<IndexDatabase>(dir_ / "index.sqlite");
    voices_ = std::make_unique<VoiceprintStore>(dir_, VoiceprintStore::IdentityProvider{},
                                                [this](std::string_view step, const fs::path&) {
                                                  if (failVoices_ && step == "write") throw std::runtime_error("full");
                                                });
    changes_ = std::make_unique<PeopleChanges>(host());
  }
  void TearDown() override {
    changes_.reset();
    index_.reset();
    fs::remove_all(dir_);
  }
  PeopleChangesHost host() {
    PeopleChangesHost h;
    h.supportDirectory = dir_;
    h.index = index_;
    h.voices = [this]() -> VoiceprintStore& { return *voices_; };
    h.people = [this]() -> PeopleStores& { return people_; };
    h.loadPeople = [this]() -> QCoro::Task<> {
      ++peopleLoads_;
      co_return;
    };
    h.loadCommitments = [this]() -> QCoro::Task<> { co_return; };
    h.setPendingWorkProblem = [this](std::optional<std::string> p) { problem_ = std::move(p); };
    h.renewSummaryRequest = [this](const std::string& id) { renewed_.push_back(id); };
    h.journalHook = [this](std::string_view step, const fs::path&) {
      if (failJournal_ && step == "write") throw std::runtime_error("journal disk full");
    };
    return h;
  }
  std::string person(const std::string& id, const std::string& label, std::vector<std::string> aliases = {}) {
    Node node{NodeID(id), label, NodePayload(Person{std::move(aliases)}), Confidence::certain, NodeStatus::confirmed,
              Date{}, Date{}};
    return index_->createPerson(node).node.id.rawValue();
  }
  void learn(const std::string& name) {
    voices_->learnVoice(name, std::vector<float>(VoiceprintStore::kEmbeddingLength, 0.1f), "space", Date{});
  }
  template <class T>
  T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }
  std::vector<PendingPersonOp> journal() { return readPeopleJournal(dir_); }

  fs::path dir_;
  std::shared_ptr<IndexDatabase> index_;
  std::unique_ptr<VoiceprintStore> voices_;
  std::unique_ptr<PeopleChanges> changes_;
  PeopleStores people_;
  bool failVoices_ = false, failJournal_ = false;
  std::optional<std::string> problem_;
  std::vector<std::string> renewed_;
  int peopleLoads_ = 0;
};

TEST_F(PeopleChangesTest, RemoveDropsStoresVoicesAndTheJournalRecord) {
  const auto ana = person("node_ana", "Ana Ruiz");
  people_.stores.notes[ana] = "note";
  learn("Ana Ruiz");
  EXPECT_EQ(run(changes_->removePerson(ana)), PeopleWrite::saved());
  EXPECT_FALSE(index_->personExists(NodeID(ana)));
  EXPECT_TRUE(people_.stores.notes.empty());
  EXPECT_FALSE(voices_->enrolledVoiceNames().contains("ana ruiz"));
  EXPECT_TRUE(journal().empty());
  EXPECT_FALSE(fs::exists(personOpsJournalURL(dir_)));
  EXPECT_EQ(renewed_, (std::vector<std::string>{ana}));
  EXPECT_EQ(peopleLoads_, 1);
  EXPECT_FALSE(changes_->inFlight());
}

TEST_F(PeopleChangesTest, RefusalsBeforeTheGraphIsTouched) {
  const auto ana = person("node_ana", "Ana");
  EXPECT_EQ(run(changes_->mergePeople(ana, ana)), PeopleWrite::refused("That is the same person."));
  EXPECT_EQ(run(changes_->removePerson("node_nobody")),
            PeopleWrite::refused("That person is no longer here, so nothing was changed."));
  failJournal_ = true;
  const auto refused = run(changes_->removePerson(ana));
  EXPECT_TRUE(refused.isRefusal());
  EXPECT_TRUE(refused.sentence.starts_with("Your pending people changes couldn’t be saved: "));
  EXPECT_TRUE(index_->personExists(NodeID(ana)));
  failJournal_ = false;
  people_.stores.biosUnreadable = true;
  EXPECT_EQ(run(changes_->removePerson(ana)),
            PeopleWrite::refused("What Tessary stored about this person couldn’t be read, so nothing was removed."));
  EXPECT_EQ(run(changes_->mergePeople(ana, "node_x")),
            PeopleWrite::refused("What Tessary stored about these people couldn’t be read, so nothing was merged."));
}

TEST_F(PeopleChangesTest, MergeMovesStoresAndVoices) {
  const auto ann = person("node_ann", "Ann Lee");
  const auto bo = person("node_bo", "Bo Chen");
  people_.stores.notes = {{ann, "likes tea"}};
  learn("Ann Lee");
  EXPECT_EQ(run(changes_->mergePeople(ann, bo)), PeopleWrite::saved());
  EXPECT_FALSE(index_->personExists(NodeID(ann)));
  EXPECT_EQ(people_.stores.notes.at(bo), "likes tea");
  EXPECT_TRUE(voices_->enrolledVoiceNames().contains("bo chen"));
  EXPECT_TRUE(journal().empty());
}

TEST_F(PeopleChangesTest, APartialCarryOverIsFinishedByTheResumePass) {
  const auto ann = person("node_ann", "Ann Lee");
  const auto bo = person("node_bo", "Bo Chen");
  learn("Ann Lee");
  failVoices_ = true;
  const auto outcome = run(changes_->mergePeople(ann, bo));
  EXPECT_EQ(outcome.kind, PeopleWrite::Kind::partial);
  EXPECT_EQ(problem_, outcome.sentence);
  ASSERT_EQ(journal().size(), 1u);
  EXPECT_EQ(journal()[0].phase, PendingPersonOp::Phase::committed);

  EXPECT_FALSE(run(changes_->resumePendingPersonOps()));
  EXPECT_EQ(problem_, "An earlier change to your people couldn’t be finished: Their learned voice couldn’t be "
                      "updated. Tessary will try again next time it opens.");
  failVoices_ = false;
  EXPECT_TRUE(run(changes_->resumePendingPersonOps()));
  EXPECT_FALSE(problem_);
  EXPECT_TRUE(voices_->enrolledVoiceNames().contains("bo chen"));
  EXPECT_FALSE(fs::exists(personOpsJournalURL(dir_)));
}

TEST_F(PeopleChangesTest, ResumeJudgesPlannedRecordsByTheGraph) {
  const auto ann = person("node_ann", "Ann Lee");
  const auto bo = person("node_bo", "Bo Chen");
  const auto cy = person("node_cy", "Cy");
  people_.stores.notes = {{ann, "ann's note"}, {cy, "cy's note"}};
  // A merge interrupted after the graph merged, a removal whose person
  // still exists, and an abandoned record.
  PendingPersonOp merged{PendingPersonOp::Kind::merge, PendingPersonOp::Phase::planned, ann, bo, {"Ann Lee"}, "Bo Chen"};
  PendingPersonOp kept{PendingPersonOp::Kind::remove, PendingPersonOp::Phase::planned, cy, std::nullopt, {"Cy"}, std::nullopt};
  PendingPersonOp gone{PendingPersonOp::Kind::remove, PendingPersonOp::Phase::abandoned, "node_z", std::nullopt, {}, std::nullopt};
  recordPendingPersonOp(dir_, merged);
  recordPendingPersonOp(dir_, kept);
  recordPendingPersonOp(dir_, gone);
  index_->mergePeople(NodeID(bo), {NodeID(ann)});
  EXPECT_TRUE(run(changes_->resumePendingPersonOps()));
  EXPECT_EQ(people_.stores.notes.at(bo), "ann's note");
  EXPECT_EQ(people_.stores.notes.at(cy), "cy's note");
  EXPECT_TRUE(journal().empty());

  // A planned merge whose graph change never happened is withdrawn.
  const auto dee = person("node_dee", "Dee");
  PendingPersonOp never{PendingPersonOp::Kind::merge, PendingPersonOp::Phase::planned, "node_gone", dee, {"Gone"}, "Dee"};
  recordPendingPersonOp(dir_, never);
  EXPECT_TRUE(run(changes_->resumePendingPersonOps()));
  EXPECT_TRUE(journal().empty());
}

TEST_F(PeopleChangesTest, JournalRecordsReplaceByKey) {
  PendingPersonOp a{PendingPersonOp::Kind::remove, PendingPersonOp::Phase::planned, "n1", std::nullopt, {}, std::nullopt};
  PendingPersonOp b{PendingPersonOp::Kind::merge, PendingPersonOp::Phase::planned, "n2", "n3", {}, std::nullopt};
  recordPendingPersonOp(dir_, a);
  recordPendingPersonOp(dir_, b);
  a.phase = PendingPersonOp::Phase::committed;
  recordPendingPersonOp(dir_, a);
  const auto ops = journal();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1], a);
  EXPECT_EQ(a.key(), "remove|n1|-");
  clearPendingPersonOp(dir_, "nothing");
  EXPECT_EQ(journal().size(), 2u);
  clearPendingPersonOp(dir_, a.key());
  clearPendingPersonOp(dir_, b.key());
  EXPECT_FALSE(fs::exists(personOpsJournalURL(dir_)));
}

TEST(PersonErrorMessage, Sentences) {
  EXPECT_EQ(personErrorMessage(PersonError::ambiguous("Sam", {"Sam Lee", "Sam Ortiz"}), "x"),
            "\u201CSam\u201D could be Sam Lee or Sam Ortiz, so nothing was changed. Rename one of them first.");
  EXPECT_EQ(personErrorMessage(PersonError::notAPerson("n"), "That person"),
            "That person couldn’t be changed — that isn’t a person.");
  EXPECT_EQ(personErrorMessage(PersonError::nameTaken("Bo", "Bo Chen"), "x"),
            "\u201CBo\u201D is already Bo Chen, so nothing was changed. One name can’t mean two people.");
}

}  // namespace
}  // namespace tessary::app

namespace tessary::app {
namespace {

// A merge interrupted after each of its steps and finished by the resume
// pass ends where the unbroken merge ends.
TEST_F(PeopleChangesTest, InterruptedMergesResumeToTheUnbrokenResult) {
  const auto setUpPeople = [&] {
    people_ = PeopleStores{};
    people_.stores.notes = {{"node_ann", "ann's note"}, {"node_bo", "bo's note"}};
    Vault::PersonBio bio;
    bio.phone = "555";
    people_.stores.bios = {{"node_ann", bio}};
    people_.stores.summaries = {{"node_ann", {"typed", SummaryRecord::Origin::authored, std::nullopt}}};
  };
  const auto state = [&] {
    std::vector<std::string> out;
    for (const auto& [k, v] : people_.stores.notes) out.push_back("note " + k + "=" + v);
    for (const auto& [k, v] : people_.stores.bios) out.push_back("bio " + k + "=" + v.phone);
    for (const auto& [k, v] : people_.stores.summaries) out.push_back("brief " + k + "=" + v.text);
    for (const auto& name : voices_->enrolledVoiceNames()) out.push_back("voice " + name);
    out.push_back("journal " + std::to_string(journal().size()));
    return out;
  };
  const auto fresh = [&] {
    index_.reset();
    fs::remove(dir_ / "index.sqlite");
    fs::remove(dir_ / "voiceprints.json");
    index_ = std::make_shared<IndexDatabase>(dir_ / "index.sqlite");
    changes_ = std::make_unique<PeopleChanges>(host());
    person("node_ann", "Ann Lee");
    person("node_bo", "Bo Chen");
    learn("Ann Lee");
    setUpPeople();
  };
  fresh();
  ASSERT_EQ(run(changes_->mergePeople("node_ann", "node_bo")), PeopleWrite::saved());
  const auto unbroken = state();

  const PendingPersonOp planned{PendingPersonOp::Kind::merge, PendingPersonOp::Phase::planned, "node_ann", "node_bo",
                                {"Ann Lee"}, "Bo Chen"};
  PendingPersonOp committed = planned;
  committed.phase = PendingPersonOp::Phase::committed;
  enum class Stop { afterGraphBeforeCommit, afterCommitBeforeCarry, afterCarryBeforeClear };
  for (Stop stop : {Stop::afterGraphBeforeCommit, Stop::afterCommitBeforeCarry, Stop::afterCarryBeforeClear}) {
    fresh();
    recordPendingPersonOp(dir_, planned);
    index_->mergePeople(NodeID("node_bo"), {NodeID("node_ann")});
    if (stop != Stop::afterGraphBeforeCommit) recordPendingPersonOp(dir_, committed);
    if (stop == Stop::afterCarryBeforeClear) {
      const auto owners = index_->personSurfaceOwners();
      applyPersonOpToSideStores(people_, committed, owners, dir_, *voices_);
    }
    EXPECT_TRUE(run(changes_->resumePendingPersonOps())) << int(stop);
    EXPECT_EQ(state(), unbroken) << int(stop);
  }

  // Stopped before the graph changed: the change is withdrawn, nothing moves.
  fresh();
  recordPendingPersonOp(dir_, planned);
  const auto before = state();
  EXPECT_TRUE(run(changes_->resumePendingPersonOps()));
  auto after = state();
  EXPECT_EQ(after.back(), "journal 0");
  after.back() = before.back();
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tessary::app
