#include "App/People/Qt/RelationshipBriefs.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/People/Model/BriefPrompt.h"
#include "App/People/Model/Dossiers.h"
#include "Inference/Engine/MockEngine.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

// Answers with the given pieces, or fails; can run a step before answering.
class ScriptedEngine : public inference::LanguageEngine {
 public:
  std::vector<std::string> pieces = {"  A brief.  "};
  bool fail = false;
  std::function<void()> beforeAnswer;
  TextPieces generate(const inference::Prompt&, const inference::GenOptions&) override {
    if (beforeAnswer) beforeAnswer();
    auto channel = Channel<std::string>::make();
    for (const auto& p : pieces) channel->send(p);
    if (fail) channel->finish(std::make_exception_ptr(std::runtime_error("model missing")));
    else channel->finish();
    return channel;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {}
};

class Briefs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("briefs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    index_ = std::make_shared<IndexDatabase>(dir_ / "index.sqlite");
    engine_ = std::make_shared<ScriptedEngine>();
    BriefsHost host;
    host.supportDirectory = dir_;
    host.index = index_;
    host.engine = [this] { return std::static_pointer_cast<inference::LanguageEngine>(engine_); };
    host.people = [this]() -> PeopleStores& { return people_; };
    host.dossiers = [this]() -> std::vector<Vault::Person>& { return dossiers_; };
    host.commitments = [this]() -> const std::vector<Vault::Commitment>& { return commitments_; };
    host.userAliases = [] { return userAliases("Sam"); };
    host.loadPeople = [this]() -> QCoro::Task<> {
      ++loads_;
      co_return;
    };
    host.now = [] { return Date::fromUnixSeconds(1797206400); };
    host.calendar = calendar::UserCalendar("UTC", "en_US");
    briefs_ = std::make_unique<RelationshipBriefs>(std::move(host));
  }
  void TearDown() override {
    briefs_.reset();
    index_.reset();
    fs::remove_all(dir_);
  }
  void graph() {
    ExtractionPlan plan;
    plan.nodesToUpsert = {
        Node{NodeID("node_ana"), "Ana Ruiz", NodePayload(Person{{"Annie", "ana ruiz"}, std::nullopt, "CTO"}),
             Confidence::certain, NodeStatus::confirmed, Date{}, Date{}},
        Node{NodeID("node_c1"), "Send deck",
             NodePayload(Commitment{"Send deck", std::string("me"), std::string("Ana Ruiz"), std::nullopt, false}),
             Confidence::certain, NodeStatus::confirmed, Date{}, Date{}},
        Node{NodeID("node_c2"), "Intro", NodePayload(Commitment{"Intro", std::string("Annie"), std::string("Bo"),
                                                              std::nullopt, true}),
             Confidence::certain, NodeStatus::confirmed, Date{}, Date{}},
        Node{NodeID("node_f1"), "Likes tea", NodePayload(Fact{"Likes tea", "preference", std::nullopt}),
             Confidence::certain, NodeStatus::confirmed, Date{}, Date{}},
        Node{NodeID("node_f2"), "Maybe moving", NodePayload(Fact{"Maybe moving", "detail", std::nullopt}),
             Confidence::certain, NodeStatus::unconfirmed, Date{}, Date{}}};
    plan.edgesToUpsert = {Edge{EdgeID("e1"), NodeID("node_f1"), NodeID("node_ana"), EdgeType::about, Confidence::certain, Date{}},
                          Edge{EdgeID("e2"), NodeID("node_f2"), NodeID("node_ana"), EdgeType::about, Confidence::certain, Date{}}};
    index_->applyExtraction(plan);
  }
  fs::path dir_;
  std::shared_ptr<IndexDatabase> index_;
  std::shared_ptr<ScriptedEngine> engine_;
  PeopleStores people_;
  std::vector<Vault::Person> dossiers_;
  std::vector<Vault::Commitment> commitments_;
  int loads_ = 0;
  std::unique_ptr<RelationshipBriefs> briefs_;
};

TEST_F(Briefs, PromptGolden) {
  graph();
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_EQ(briefs_->lastPrompt(),
            "Write a 3-4 sentence relationship brief for Ana Ruiz: who they are, what's outstanding between you, and "
            "recent context. Base it only on the details below.\n\n"
            "Person: Ana Ruiz (also: Annie)\nRole: CTO\n\n"
            "Outstanding between you:\n- Send deck (you owe Ana; open)\n- Intro (Ana is involved; done)\n\n"
            "Known facts about Ana:\n- Likes tea");
  const auto& record = people_.stores.summaries.at("node_ana");
  EXPECT_EQ(record.text, "A brief.");
  EXPECT_EQ(record.origin, SummaryRecord::Origin::generated);
  ASSERT_TRUE(record.fingerprint);
  DossierContext context;
  context.userName = "Sam";
  context.userAliases = userAliases("Sam");
  context.dayLabel = [](Date) { return std::string(); };
  std::map<std::string, std::string> rows;
  EXPECT_EQ(buildDossiers(index_->peopleRead(), context, rows).fingerprints.at("node_ana"), *record.fingerprint);
  EXPECT_EQ(loads_, 1);
  EXPECT_TRUE(briefs_->summarizingPeople().empty());
}

TEST_F(Briefs, QuotesAndTheFingerprintMatchTheDossier) {
  std::vector<Segment> segments;
  const auto seg = [&](std::int64_t idx, std::string text) {
    segments.push_back(Segment{.id = SegmentID("s" + std::to_string(idx)), .documentID = DocumentID("d"), .idx = idx,
                               .text = std::move(text)});
  };
  seg(1, "twelve chars");
  seg(2, "  Thirteen char  ");
  seg(3, "THIRTEEN CHAR");
  seg(4, std::string(250, 'x'));
  seg(5, "a fine long quote");
  seg(0, "another long quote");
  const auto quotes = briefQuotes(segments);
  ASSERT_EQ(quotes.size(), 3u);
  EXPECT_EQ(quotes[0], "- \"a fine long quote\"");
  EXPECT_EQ(quotes[1], "- \"" + std::string(200, 'x') + "\"");
  EXPECT_EQ(quotes[2], "- \"THIRTEEN CHAR\"");
}

TEST_F(Briefs, GateAndTokens) {
  graph();
  people_.stores.summaries["node_ana"] = {"mine", SummaryRecord::Origin::authored, std::nullopt};
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", true));
  EXPECT_EQ(briefs_->lastPrompt(), "");
  people_.stores.summaries["node_ana"] = {"", SummaryRecord::Origin::cleared, std::nullopt};
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_EQ(briefs_->lastPrompt(), "");
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", true));
  EXPECT_NE(briefs_->lastPrompt(), "");
  EXPECT_EQ(people_.stores.summaries.at("node_ana").origin, SummaryRecord::Origin::cleared);

  // The user writes a brief while the model is writing one: the typed one stays.
  people_.stores.summaries.clear();
  Vault::Person row;
  row.nodeID = "node_ana";
  dossiers_ = {row};
  engine_->beforeAnswer = [&] { briefs_->renewRequest("node_ana"); };
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_FALSE(people_.stores.summaries.contains("node_ana"));
  EXPECT_TRUE(briefs_->summaryProblem().empty());
  EXPECT_TRUE(briefs_->summarizingPeople().empty());
}

TEST_F(Briefs, ModelFailuresAndEmptyAnswers) {
  graph();
  engine_->fail = true;
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_EQ(briefs_->summaryProblem().at("node_ana"), "The summary couldn’t be written: model missing");
  engine_->fail = false;
  engine_->pieces = {"\n", "  \n"};
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_EQ(briefs_->summaryProblem().at("node_ana"), "The summary came back empty.");
  people_.stores.summariesUnreadable = true;
  engine_->pieces = {"x"};
  QCoro::waitFor(briefs_->generatePersonSummary("node_ana", false));
  EXPECT_FALSE(people_.stores.summaries.contains("node_ana"));
}

TEST_F(Briefs, TypedBriefsNotesAndOpenCommitments) {
  Vault::Person ana;
  ana.nodeID = "node_ana";
  ana.name = "Ana Ruiz";
  ana.alsoKnownAs = "Annie";
  Vault::Person demo;
  demo.name = "Ana Ruiz";
  demo.origin = Vault::Origin::demo;
  dossiers_ = {ana, demo};
  EXPECT_EQ(briefs_->setPersonSummary(ana.id, "  "), PeopleWrite::saved());
  EXPECT_EQ(people_.stores.summaries.at("node_ana").origin, SummaryRecord::Origin::cleared);
  EXPECT_EQ(briefs_->setPersonSummary(demo.id, "x"),
            PeopleWrite::refused("That person isn’t saved in your library, so the summary wasn’t saved."));
  people_.stores.summariesUnreadable = true;
  EXPECT_TRUE(briefs_->setPersonSummary(ana.id, "typed").isRefusal());
  EXPECT_EQ(people_.stores.summaries.at("node_ana").origin, SummaryRecord::Origin::cleared);
  EXPECT_EQ(briefs_->setPersonNotes(ana.id, " note "), PeopleWrite::saved());
  EXPECT_EQ(dossiers_[0].notes, "note");
  EXPECT_EQ(briefs_->setPersonNotes("gone", "x"),
            PeopleWrite::refused("That person is no longer here, so the note wasn’t saved."));

  Vault::Commitment byAlias, done, demoRow;
  byAlias.person = "Annie";
  done.person = "Ana Ruiz";
  done.done = true;
  demoRow.person = "Ana Ruiz";
  demoRow.origin = Vault::Origin::demo;
  commitments_ = {byAlias, done, demoRow};
  EXPECT_EQ(briefs_->openCommitments(ana).size(), 1u);
  ASSERT_EQ(briefs_->openCommitments(dossiers_[1]).size(), 1u);
  EXPECT_EQ(briefs_->openCommitments(dossiers_[1])[0].origin, Vault::Origin::demo);
}

}  // namespace
}  // namespace tessary::app
