#include "App/People/Qt/PersonEdits.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <algorithm>

#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

class PersonEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pedit-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    index_ = std::make_shared<IndexDatabase>(dir_ / "index.sqlite");
    PersonEditsHost host;
    host.supportDirectory = dir_;
    host.index = index_;
    host.people = [this]() -> PeopleStores& { return people_; };
    host.dossiers = [this]() -> std::vector<Vault::Person>& { return dossiers_; };
    host.loadPeople = [this]() -> QCoro::Task<> {
      ++loads_;
      co_return;
    };
    host.renewSummaryRequest = [this](const std::string& id) { renewed_.push_back(id); };
    host.now = [] { return Date::fromUnixSeconds(1.8e9); };
    host.storeHook = [this](std::string_view step, const fs::path&) {
      if (failStores_ && step == "write") throw std::runtime_error("disk full");
    };
    edits_ = std::make_unique<PersonEdits>(std::move(host));
  }
  void TearDown() override {
    edits_.reset();
    index_.reset();
    fs::remove_all(dir_);
  }
  template <class T>
  T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }
  std::optional<Node> onlyPerson() {
    for (auto& n : index_->allNodes())
      if (n.payload.is<Person>()) return n;
    return std::nullopt;
  }

  fs::path dir_;
  std::shared_ptr<IndexDatabase> index_;
  std::unique_ptr<PersonEdits> edits_;
  PeopleStores people_;
  std::vector<Vault::Person> dossiers_;
  std::vector<std::string> renewed_;
  int loads_ = 0;
  bool failStores_ = false;
};

TEST_F(PersonEditsTest, AddingAPerson) {
  EXPECT_EQ(run(edits_->addPerson(" \n", "")), PeopleWrite::refused("A person needs a name."));
  EXPECT_EQ(run(edits_->addPerson("  Ana Ruiz ", "  ")), PeopleWrite::saved());
  const auto node = onlyPerson();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->label, "Ana Ruiz");
  EXPECT_EQ(node->payload.as<Person>()->aliases, (std::vector<std::string>{"Ana Ruiz"}));
  EXPECT_FALSE(node->payload.as<Person>()->role);
  EXPECT_TRUE(node->id.rawValue().starts_with("node_"));
  EXPECT_EQ(run(edits_->addPerson("ana ruiz", "")),
            PeopleWrite::refused("Ana Ruiz is already here, so this name was added to them instead."));
  EXPECT_EQ(loads_, 2);
}

TEST_F(PersonEditsTest, UpdatingNameRoleAndNote) {
  run(edits_->addPerson("Ana", "CTO"));
  const std::string id = onlyPerson()->id.rawValue();
  Vault::Person dossier;
  dossier.nodeID = id;
  dossier.name = "Ana";
  dossiers_ = {dossier};
  EXPECT_EQ(run(edits_->updatePerson(id, "", "", " call her \n")), PeopleWrite::saved());
  EXPECT_EQ(onlyPerson()->label, "Ana");
  EXPECT_FALSE(onlyPerson()->payload.as<Person>()->role);
  EXPECT_EQ(people_.stores.notes.at(id), "call her");
  EXPECT_EQ(dossiers_[0].notes, "call her");
  EXPECT_EQ(renewed_, (std::vector<std::string>{id}));

  failStores_ = true;
  const auto partial = run(edits_->updatePerson(id, "Ana Ruiz", "VP", "new note"));
  EXPECT_EQ(partial.kind, PeopleWrite::Kind::partial);
  EXPECT_TRUE(partial.sentence.starts_with("The name and role were saved, but your private note wasn’t: "));
  EXPECT_EQ(people_.stores.notes.at(id), "call her");
  EXPECT_EQ(dossiers_[0].name, "Ana Ruiz");
  EXPECT_EQ(dossiers_[0].notes, "call her");
  failStores_ = false;

  EXPECT_EQ(run(edits_->updatePerson("node_gone", "X", "", "")),
            PeopleWrite::refused("That person is no longer here, so the change wasn’t saved."));
  people_.stores.notesUnreadable = true;
  EXPECT_EQ(run(edits_->updatePerson(id, "Other", "", "")),
            PeopleWrite::refused("Your private notes couldn’t be read, so nothing was changed."));
  EXPECT_EQ(onlyPerson()->label, "Ana Ruiz");
}

TEST_F(PersonEditsTest, ContactDetailsKeepErasedFieldsErased) {
  Vault::Person dossier;
  dossier.nodeID = "node_a";
  dossiers_ = {dossier};
  Vault::PersonBio stored;
  stored.cleared = {"company"};
  people_.stores.bios["node_a"] = stored;
  Vault::PersonBio edit;
  edit.phone = "555";
  edit.cleared = {"phone"};
  EXPECT_EQ(edits_->setPersonBio(dossier.id, edit), PeopleWrite::saved());
  EXPECT_EQ(people_.stores.bios.at("node_a").cleared, (std::set<std::string>{"company"}));
  edit.company = "Acme";
  edits_->setPersonBio(dossier.id, edit);
  EXPECT_TRUE(people_.stores.bios.at("node_a").cleared.empty());
  EXPECT_EQ(dossiers_[0].company, "Acme");

  failStores_ = true;
  edit.company = "Other";
  EXPECT_TRUE(edits_->setPersonBio(dossier.id, edit).isRefusal());
  EXPECT_EQ(people_.stores.bios.at("node_a").company, "Acme");
  EXPECT_EQ(edits_->setPersonBio("nobody", edit),
            PeopleWrite::refused("That person is no longer here, so the change wasn’t saved."));
}

TEST_F(PersonEditsTest, OtherNames) {
  run(edits_->addPerson("Ana", ""));
  run(edits_->addPerson("Bo", ""));
  std::string ana;
  for (auto& n : index_->allNodes())
    if (n.label == "Ana") ana = n.id.rawValue();
  EXPECT_EQ(run(edits_->setPersonAliases(ana, "  Annie , ,Ani\t")), PeopleWrite::saved());
  const auto node = index_->node(NodeID(ana));
  const auto& aliases = node->payload.as<Person>()->aliases;
  EXPECT_NE(std::find(aliases.begin(), aliases.end(), "Annie"), aliases.end());
  EXPECT_NE(std::find(aliases.begin(), aliases.end(), "Ani"), aliases.end());
  const auto taken = run(edits_->setPersonAliases(ana, "Bo"));
  EXPECT_TRUE(taken.isRefusal());
  EXPECT_EQ(run(edits_->setPersonAliases("node_gone", "x")),
            PeopleWrite::refused("That person is no longer here, so the change wasn’t saved."));
  Vault::Person p;
  p.name = "Ana";
  p.alsoKnownAs = " Annie, , Ani ";
  EXPECT_EQ(surfaces(p), (std::vector<std::string>{"Ana", "Annie", "Ani"}));
}

}  // namespace
}  // namespace tessary::app
