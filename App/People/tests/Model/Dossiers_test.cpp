#include "App/People/Model/Dossiers.h"

#include <gtest/gtest.h>

#include "App/Calendar/Records/CalendarRecords.h"
#include "App/People/Model/UserIdentity.h"

namespace tessary::app {
namespace {

constexpr double kNow = 1797206400;  // 2026-12-14T00:00:00Z

Node personNode(std::string id, std::string label, std::vector<std::string> aliases = {},
                std::optional<std::string> org = {}, std::optional<std::string> role = {}, double created = 0) {
  return Node{NodeID(std::move(id)), label, NodePayload(Person{std::move(aliases), std::move(org), std::move(role)}),
              Confidence::certain, NodeStatus::confirmed, Date::fromUnixSeconds(created), Date{}};
}

Node commitmentNode(std::string id, std::string text, std::optional<std::string> by, std::optional<std::string> to,
                    bool done = false, std::optional<Date> due = {}) {
  return Node{NodeID(std::move(id)), text, NodePayload(Commitment{text, std::move(by), std::move(to), due, done}),
              Confidence::certain, NodeStatus::confirmed, Date{}, Date{}};
}

Node factNode(std::string id, std::string text, std::optional<std::string> subject) {
  return Node{NodeID(std::move(id)), text, NodePayload(Fact{text, "detail", std::move(subject)}), Confidence::certain,
              NodeStatus::confirmed, Date{}, Date{}};
}

Edge edge(std::string id, std::string src, std::string dst, EdgeType type) {
  return Edge{EdgeID(std::move(id)), NodeID(std::move(src)), NodeID(std::move(dst)), type, Confidence::certain, Date{}};
}

Provenance cite(std::string id, std::string ref, std::string segment) {
  return Provenance{std::move(id), std::move(ref), Provenance::RefKind::node, SegmentID(std::move(segment))};
}

DossierContext context() {
  DossierContext ctx;
  ctx.userName = "Sam Ortiz";
  ctx.userAliases = userAliases(ctx.userName);
  ctx.now = Date::fromUnixSeconds(kNow);
  ctx.dayLabel = [](Date d) { return "day" + std::to_string(static_cast<long long>(d.unixSeconds())); };
  return ctx;
}

TEST(Dossiers, FingerprintGolden) {
  BriefInputs inputs;
  inputs.name = "Ana Ruiz";
  inputs.role = "Acme · CTO";
  inputs.aliases = {"Annie"};
  inputs.commitments = {commitmentNode("node_c1", "Send deck", "Ana", "me", false, Date::fromUnixSeconds(1797206400.5))};
  inputs.facts = {factNode("node_f1", "Likes tea", "Ana")};
  inputs.mentionDocIDs = {"doc_2", "doc_1"};
  inputs.mentionSegmentIDs = {"seg_b", "seg_a"};
  EXPECT_EQ(summaryInputFingerprint(inputs), "676dd5f8ef5f0063b31a73c2a03cef02990081cedb1dfbd9f005008e8586b455");
  EXPECT_EQ(summaryInputFingerprint(BriefInputs{"X", ""}),
            "484769a62f4e0466590d0664cf05f427914e6cdaba72145abdf07651bba66698");
  EXPECT_EQ(calendar::shortestDecimal(5), "5.0");
  EXPECT_EQ(calendar::shortestDecimal(0.1), "0.1");
}

TEST(Dossiers, SentenceAndBio) {
  EXPECT_EQ(dossierSummaryText("Ana Ruiz", "", 0, 0, 0),
            "Added by you — no conversations yet. As Ana shows up in your meetings and notes, this dossier fills in "
            "automatically.");
  EXPECT_EQ(dossierSummaryText("Ana Ruiz", "CTO", 0, 2, 0), "CTO. You've crossed paths with Ana across 2 notes.");
  EXPECT_EQ(dossierSummaryText("Ana", "", 1, 3, 2),
            "You've crossed paths with Ana across 1 conversation, with 2 open commitments between you.");
  EXPECT_EQ(dossierSummaryText("Ana", "", 2, 3, 1),
            "You've crossed paths with Ana across 2 conversations, with 1 open commitment between you.");

  const memory::SystemContacts::Info card{"555", "CardCo", "Card title"};
  auto bio = dossierBio(std::nullopt, "", "Acme · CTO", {"ana", "Annie", " "}, "Ana", card);
  EXPECT_EQ(bio, (DossierBio{"Acme", "CTO", "555", "", "Annie"}));
  Vault::PersonBio stored;
  stored.company = "Stored Inc";
  stored.cleared = {"phone"};
  stored.relationship = "friend";
  bio = dossierBio(stored, "Org", "", {}, "Ana", card);
  EXPECT_EQ(bio, (DossierBio{"Stored Inc", "Card title", "", "friend", ""}));
  EXPECT_EQ(dossierBio(std::nullopt, "Org", "Org", {}, "Ana", std::nullopt).title, "Org");
  EXPECT_EQ(dossierBio(std::nullopt, "", "Org", {}, "Ana", std::nullopt).company, "");
}

TEST(Dossiers, QuestionTest) {
  for (const char* q : {"What now", "is it", "ok?", "whoever"}) EXPECT_TRUE(looksLikeQuestion(q)) << q;
  for (const char* s : {"island", " what", "notes"}) EXPECT_FALSE(looksLikeQuestion(s)) << s;
}

TEST(Dossiers, BuildsFromOneRead) {
  indexdb::PeopleRead read;
  read.nodes = {personNode("node_a", "Ana Ruiz", {"Annie"}, "Acme", std::nullopt, kNow - 3600),
                commitmentNode("node_c1", "Send deck", "me", "Ana Ruiz"),
                commitmentNode("node_c2", "Call back", "Annie", "Bo"),
                commitmentNode("node_c3", "Old", "me", "Ana Ruiz", true),
                factNode("node_f1", "Likes tea", "Ana"),
                personNode("node_m", "Sam"),
                personNode("node_z", "bo", {}, std::nullopt, std::nullopt, 0)};
  read.edges = {edge("e1", "node_c1", "node_a", EdgeType::owedTo), edge("e2", "node_f1", "node_a", EdgeType::about)};
  read.provenance = {cite("p1", "node_a", "s2"), cite("p2", "node_a", "s1"), cite("p3", "node_f1", "s3"),
                     cite("p4", "node_c2", "s9")};
  read.segmentDocument = {{"s1", "d1"}, {"s2", "d1"}, {"s3", "d2"}, {"s9", "d3"}};
  read.segmentIndex = {{"s1", 4}, {"s2", 4}, {"s3", 0}};
  read.documents = {{"d1", {DocumentID("d1"), "Weekly", "meeting", Date::fromUnixSeconds(kNow - 100)}},
                    {"d2", {DocumentID("d2"), "Memo", "dictation", Date::fromUnixSeconds(kNow - 50)}},
                    {"d3", {DocumentID("d3"), "Import", "import", Date::fromUnixSeconds(kNow - 200)}}};
  auto ctx = context();
  ctx.summaries["node_a"] = SummaryRecord{"Brief", SummaryRecord::Origin::generated, std::nullopt};
  ctx.personNotes["node_a"] = "note";
  std::map<std::string, std::string> rows;
  const auto load = buildDossiers(read, ctx, rows);
  ASSERT_EQ(load.people.size(), 2u);  // Sam is the user
  const auto& ana = load.people[0];
  EXPECT_EQ(ana.name, "Ana Ruiz");
  EXPECT_TRUE(ana.isNew);
  EXPECT_EQ(ana.role, "Acme");
  EXPECT_EQ(ana.meetings, 1);
  EXPECT_EQ(ana.lastMet, "day" + std::to_string(static_cast<long long>(kNow - 100)));
  EXPECT_EQ(ana.openCommitments, 1);  // c1 open with the user; c2 between two others; c3 done
  ASSERT_EQ(ana.timeline.size(), 3u);
  EXPECT_EQ(ana.timeline[0].title, "Memo");
  EXPECT_EQ(ana.timeline[0].note, "Likes tea");
  EXPECT_EQ(ana.timeline[1].segmentID, "s1");  // equal positions: the smaller segment id
  EXPECT_EQ(ana.timeline[2].note, "Call back");  // c2 resolves to Ana through "Annie"
  EXPECT_EQ(ana.summary, "Brief");
  EXPECT_EQ(ana.summaryOrigin, Vault::SummaryOrigin::generated);
  EXPECT_TRUE(ana.summaryStale);
  EXPECT_EQ(ana.notes, "note");
  EXPECT_EQ(ana.company, "Acme");
  EXPECT_EQ(ana.alsoKnownAs, "Annie");
  EXPECT_EQ(load.people[1].name, "bo");
  EXPECT_EQ(load.people[1].lastMet, "—");

  ctx.summaries["node_a"].fingerprint = load.fingerprints.at("node_a");
  const auto again = buildDossiers(read, ctx, rows);
  EXPECT_FALSE(again.people[0].summaryStale);
  EXPECT_EQ(again.people[0].id, ana.id);
  ctx.summaries["node_a"].origin = SummaryRecord::Origin::cleared;
  EXPECT_EQ(buildDossiers(read, ctx, rows).people[0].summaryOrigin, Vault::SummaryOrigin::computed);
}

TEST(Dossiers, TwelveDocumentsShowEightButCountAll) {
  indexdb::PeopleRead read;
  read.nodes = {personNode("node_a", "Ana")};
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    read.provenance.push_back(cite("p" + n, "node_a", "s" + n));
    read.segmentDocument["s" + n] = "d" + n;
    read.documents.insert_or_assign(
        "d" + n, indexdb::PeopleRead::DocumentInfo{DocumentID("d" + n), "T" + n, "meeting", Date::fromUnixSeconds(kNow - i)});
  }
  std::map<std::string, std::string> rows;
  const auto load = buildDossiers(read, context(), rows);
  EXPECT_EQ(load.people[0].timeline.size(), 8u);
  EXPECT_EQ(load.people[0].meetings, 12);
  read.provenance.pop_back();
  EXPECT_NE(buildDossiers(read, context(), rows).fingerprints.at("node_a"), load.fingerprints.at("node_a"));
  EXPECT_TRUE(buildDossiers(indexdb::PeopleRead{}, context(), rows).people.empty());
}

}  // namespace
}  // namespace tessary::app
