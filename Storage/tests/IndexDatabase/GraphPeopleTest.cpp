// Person operations: new entries fold into the one known person they could
// be, names another person answers to are refused, and the people read sees
// one consistent graph.
#include <gtest/gtest.h>

#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"
#include "GraphTestSupport.h"

namespace tessary::testing {
namespace {

using GraphPeopleTest = GraphTest;
using PersonError = IndexDatabase::PersonError;

const Date kNow = Date::fromReferenceSeconds(800000000);

TEST_F(GraphPeopleTest, CreateFoldsANewEntryIntoTheOneKnownPersonItCouldBe) {
  db().upsert(personNode("node_1", "Sarah Chen", {}, std::nullopt, ""));
  db().upsert(personNode("node_2", "Bob Smith"));

  Node sarah = personNode("node_new", "Sarah", {"  ", "S. Chen"}, "Acme", "PM");
  sarah.updatedAt = kNow;
  const auto folded = db().createPerson(sarah);
  EXPECT_TRUE(folded.reusedExisting);
  EXPECT_EQ(folded.node.id, NodeID("node_1"));
  EXPECT_EQ(personOf(folded.node), (Person{{"Sarah", "S. Chen"}, "Acme", ""}));  // an empty role is kept
  EXPECT_EQ(folded.node.updatedAt, kNow);
  EXPECT_EQ(storedNode("node_1"), folded.node);
  EXPECT_FALSE(storedNode("node_new"));

  // Only the aliases are searched for repeats, so the label is added once; a
  // second creation changes nothing and writes nothing.
  const auto bob = db().createPerson(personNode("node_new", "bob smith"));
  EXPECT_EQ(personOf(bob.node).aliases, std::vector<std::string>{"bob smith"});
  const auto before = graphRows();
  Node again = personNode("node_new", "BOB SMITH");
  again.updatedAt = kNow;
  const auto unchanged = db().createPerson(again);
  EXPECT_TRUE(unchanged.reusedExisting);
  EXPECT_EQ(unchanged.node.updatedAt, kUpdated);
  EXPECT_EQ(graphRows(), before);

  // No match, and an entry with only blank names, are inserted as given.
  for (const Node& entry : {personNode("node_3", "Tom"), personNode("node_4", " ", {"", "  "})}) {
    const auto created = db().createPerson(entry);
    EXPECT_FALSE(created.reusedExisting);
    EXPECT_EQ(storedNode(entry.id.rawValue()), entry);
  }
}

TEST_F(GraphPeopleTest, CreateRefusesWhatItCannotStoreUnambiguously) {
  db().upsert(personNode("node_2", "Alex Ray"));
  db().upsert(personNode("node_1", "Alex Kim"));
  db().upsert(commitmentNode("node_c", "Pay"));
  const auto before = graphRows();

  const auto ambiguous = errorOf<PersonError>([&] { db().createPerson(personNode("node_new", "Alex")); });
  ASSERT_TRUE(ambiguous);
  EXPECT_EQ(*ambiguous, PersonError::ambiguous("Alex", {"Alex Kim", "Alex Ray"}));

  std::vector<std::string> steps;
  IndexDatabase::setFaultInjector(
      [&](std::string_view step, const std::filesystem::path&) { steps.emplace_back(step); });
  const auto notAPerson =
      errorOf<PersonError>([&] { db().createPerson(factNode("node_f", "Budget", "Ana")); });
  ASSERT_TRUE(notAPerson);
  EXPECT_EQ(*notAPerson, PersonError::notAPerson("node_f"));
  EXPECT_TRUE(steps.empty());

  EXPECT_THROW(db().createPerson(personNode("node_c", "Zed")), sqlite::Error);

  failAtStep("createPerson");
  EXPECT_THROW(db().createPerson(personNode("node_new", "Zed")), InjectedFault);
  EXPECT_EQ(graphRows(), before);
}

TEST_F(GraphPeopleTest, RenameKeepsTheOldLabelAsAnAliasAndRefusesTakenNames) {
  db().upsert(personNode("node_1", "bob", {}, std::nullopt, "Lead"));
  db().upsert(personNode("node_2", "Zed", {"zoe"}));
  db().upsert(commitmentNode("node_c", "Pay"));
  const auto clock = std::make_shared<ManualClock>(kNow);

  Clock::withClock(clock, [&] {
    const auto renamed = db().renamePerson(NodeID("node_1"), "  Bob ", std::nullopt);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->label, "Bob");
    EXPECT_EQ(personOf(*renamed), (Person{{"bob"}, std::nullopt, "Lead"}));
    EXPECT_EQ(renamed->updatedAt, kNow);
    EXPECT_EQ(storedNode("node_1"), renamed);

    const auto before = graphRows();
    const auto taken = errorOf<PersonError>([&] { db().renamePerson(NodeID("node_1"), " Zoë", "Boss"); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, PersonError::nameTaken("Zoë", "Zed"));
    EXPECT_EQ(graphRows(), before);

    // A blank label changes no name but still writes the role and the time.
    clock->advance(std::chrono::seconds(10));
    const auto roleOnly = db().renamePerson(NodeID("node_1"), "   ", "  ");
    ASSERT_TRUE(roleOnly);
    EXPECT_EQ(roleOnly->label, "Bob");
    EXPECT_EQ(personOf(*roleOnly).role, "  ");
    EXPECT_EQ(roleOnly->updatedAt, kNow.adding(10));
    EXPECT_EQ(personOf(*db().renamePerson(NodeID("node_1"), std::nullopt, "")).role, std::nullopt);
  });

  EXPECT_EQ(db().renamePerson(NodeID("node_none"), "Ann", std::nullopt), std::nullopt);
  EXPECT_EQ(errorOf<PersonError>([&] { db().renamePerson(NodeID("node_c"), "Ann", std::nullopt); }),
            PersonError::notAPerson("node_c"));
}

TEST_F(GraphPeopleTest, SetAliasesStartsFromTheLabelAndDropsBlanksAndRepeats) {
  db().upsert(personNode("node_1", "Robert", {"Rob"}));
  db().upsert(personNode("node_2", "Ann", {"Annie"}));

  const auto set = db().setPersonAliases(NodeID("node_1"), {"  Bobby ", "bobby", "", "Robert"});
  ASSERT_TRUE(set);
  EXPECT_EQ(personOf(*set).aliases, (std::vector<std::string>{"Robert", "Bobby"}));
  EXPECT_EQ(personOf(*db().setPersonAliases(NodeID("node_1"), {})).aliases,
            std::vector<std::string>{"Robert"});

  const auto before = graphRows();
  EXPECT_EQ(errorOf<PersonError>([&] {
              db().setPersonAliases(NodeID("node_1"), {"Bobby", " ANNIE "});
            }),
            PersonError::nameTaken("ANNIE", "Ann"));
  EXPECT_EQ(graphRows(), before);
  EXPECT_EQ(db().setPersonAliases(NodeID("node_none"), {"X"}), std::nullopt);
}

TEST_F(GraphPeopleTest, PersonWritesFailAtTheirHookWithoutWriting) {
  db().upsert(personNode("node_1", "Robert"));
  const auto before = graphRows();
  failAtStep("renamePerson");
  EXPECT_THROW(db().renamePerson(NodeID("node_1"), "Rob", "Lead"), InjectedFault);
  failAtStep("setPersonAliases");
  EXPECT_THROW(db().setPersonAliases(NodeID("node_1"), {"Rob"}), InjectedFault);
  EXPECT_EQ(graphRows(), before);
}

TEST_F(GraphPeopleTest, SmallReadsOfNames) {
  db().upsert(personNode("node_1", "Sam", {"", "Samuel ", "Boss"}));
  db().upsert(personNode("node_2", "Kim", {"boss"}));
  db().upsert(commitmentNode("node_c", "Pay"));

  EXPECT_EQ(db().personSurfaces(NodeID("node_1")), (std::vector<std::string>{"Sam", "Samuel ", "Boss"}));
  EXPECT_EQ(db().personSurfaces(NodeID("node_none")), std::nullopt);
  EXPECT_THROW(db().personSurfaces(NodeID("node_c")), PersonError);

  const auto owners = db().personSurfaceOwners();
  EXPECT_EQ(owners.at("boss"), (std::set<std::string>{"node_1", "node_2"}));
  EXPECT_EQ(owners.at("samuel"), std::set<std::string>{"node_1"});
  EXPECT_FALSE(owners.contains("pay"));

  EXPECT_TRUE(db().personExists(NodeID("node_c")));
  EXPECT_FALSE(db().personExists(NodeID("node_none")));

  failAtStep("personSurfaceOwners");
  EXPECT_THROW(db().personSurfaceOwners(), InjectedFault);
}

TEST_F(GraphPeopleTest, PeopleReadSeesTheWholeGraphAndSkipsEdgeCitations) {
  db().upsert(makeDocument("doc_1", "Weekly sync", 700000000, DocumentKind::importedFile));
  execute("INSERT INTO segments(id, document_id, idx, json) VALUES('seg_1', 'doc_1', 4, '{}')");
  execute("INSERT INTO segments(id, document_id, idx, json) VALUES('seg_2', 'doc_1', NULL, '{}')");
  execute("INSERT INTO segments(id, document_id, idx, json) VALUES('seg_3', NULL, 1, '{}')");
  db().upsert(personNode("node_b", "Bo"));
  db().upsert(personNode("node_a", "Ana"));
  db().upsert(edgeRecord("edge_1", "node_a", "node_b", EdgeType::mentions));
  db().insert(citation("p2", "node_a", "seg_1"));
  db().insert(citation("p1", "edge_1", "seg_1", Provenance::RefKind::edge));

  std::vector<std::string> lines;
  const log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  const IndexDatabase::PeopleRead graph = db().peopleRead();

  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].label, "Ana");
  EXPECT_EQ(graph.edges, std::vector<Edge>{edgeRecord("edge_1", "node_a", "node_b", EdgeType::mentions)});
  EXPECT_EQ(graph.provenance, std::vector<Provenance>{citation("p2", "node_a", "seg_1")});
  EXPECT_EQ(graph.segmentDocument,
            (std::map<std::string, std::string>{{"seg_1", "doc_1"}, {"seg_2", "doc_1"}}));
  EXPECT_EQ(graph.segmentIndex, (std::map<std::string, std::int64_t>{{"seg_1", 4}}));
  ASSERT_TRUE(graph.documents.contains("doc_1"));
  EXPECT_EQ(graph.documents.at("doc_1"),
            (IndexDatabase::PeopleRead::DocumentInfo{DocumentID("doc_1"), "Weekly sync", "import",
                                                     Date::fromReferenceSeconds(700000000)}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[graph]"), std::string::npos);
  EXPECT_NE(lines[0].find("p1"), std::string::npos);
}

TEST_F(GraphPeopleTest, PeopleReadPassesIntegrityErrorsOnAndWrapsTheRest) {
  db().upsert(personNode("node_a", "Ana"));
  failAtStep("peopleRead");
  const auto wrapped = errorOf<IndexDatabase::ReviewReadError>([&] { db().peopleRead(); });
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->message(), "peopleRead");
  IndexDatabase::clearFaultInjector();

  execute("UPDATE nodes SET type = 'fact' WHERE id = 'node_a'");
  EXPECT_EQ(errorOf<IndexDatabase::RowIntegrityError>([&] { db().peopleRead(); }),
            IndexDatabase::RowIntegrityError::columnMismatch("nodes", "type", "fact", "person"));
  // The write operations that read every node fail on the same row.
  EXPECT_THROW(db().createPerson(personNode("node_new", "Zed")), IndexDatabase::RowIntegrityError);
  EXPECT_THROW(db().renamePerson(NodeID("node_a"), "Zed", std::nullopt), IndexDatabase::RowIntegrityError);
}

}  // namespace
}  // namespace tessary::testing
