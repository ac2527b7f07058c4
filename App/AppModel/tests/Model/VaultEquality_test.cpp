#include <gtest/gtest.h>

#include <unordered_set>

#include "App/AppModel/Model/Vault.h"

namespace tessary::Vault {
namespace {

const std::string kCafeNFC = "Caf\u00e9";    // precomposed é
const std::string kCafeNFD = "Cafe\u0301";   // e + combining acute

// Each row: two values that must compare (and, when equal, hash) as given.
template <class T>
void expectRelation(const T& a, const T& b, bool equal, const char* what) {
  EXPECT_EQ(a == b, equal) << what;
  EXPECT_EQ(a != b, !equal) << what;
  if (equal) EXPECT_EQ(app::valueHash(a), app::valueHash(b)) << what;
}

TEST(VaultEquality, TextsOptionalsNumbersAndLists) {
  Line line;
  line.text = kCafeNFC;
  line.tsStart = 0.0;
  line.segIDs = {"s1", "s2"};

  auto with = [&](auto change) {
    Line copy = line;
    change(copy);
    return copy;
  };
  expectRelation(line, with([](Line& l) { l.text = kCafeNFD; }), true, "NFC vs NFD");
  expectRelation(line, with([](Line& l) { l.text = "caf\u00e9"; }), false, "letter case");
  expectRelation(line, with([](Line& l) { l.text += " "; }), false, "trailing blank");
  expectRelation(line, with([](Line& l) { l.tsStart = -0.0; }), true, "0.0 and -0.0");
  expectRelation(line, with([](Line& l) { l.tsStart.reset(); }), false, "absent vs 0");
  expectRelation(line, with([](Line& l) { l.segIDs = {"s2", "s1"}; }), false, "reordered list");
  expectRelation(line, with([](Line& l) { l.id = newRowID(); }), false, "another id");

  Dictation d;
  Dictation withEmptyTemplate = d;
  withEmptyTemplate.templateID = "";
  expectRelation(d, withEmptyTemplate, false, "absent vs empty text");
}

TEST(VaultEquality, NestedValuesSetsAndVariants) {
  Person p;
  p.timeline = {Touch{.when = "Today", .title = kCafeNFC}};
  Person stale = p;
  stale.summaryStale = true;
  expectRelation(p, stale, false, "summaryStale");
  Person nfd = p;
  nfd.timeline[0].title = kCafeNFD;
  expectRelation(p, nfd, true, "nested NFD title");

  Commitment c;
  c.sources = {{"d1", "s1", "A", "meeting"}, {"d2", "s2", "B", "meeting"}};
  Commitment swapped = c;
  std::swap(swapped.sources[0], swapped.sources[1]);
  expectRelation(c, swapped, false, "sources reordered");

  PersonBio bio, bio2;
  bio.cleared = {"phone", "title"};
  bio2.cleared = {"title", "phone"};
  EXPECT_EQ(bio, bio2);
  bio2.cleared.insert("company");
  EXPECT_NE(bio, bio2);

  SearchHit hit{.text = "x", .docID = "d"};
  SearchResult a{hit}, b{hit};
  expectRelation(a, b, true, "same passage");
  SearchResult person{PersonHit{.nodeID = "n"}};
  expectRelation(a, person, false, "passage vs person");
  EXPECT_EQ(person.id(), "person:n");
  EXPECT_EQ(a.id(), "passage:" + hit.id);

  std::unordered_set<Line, app::ValueHasher> lines;
  Line l;
  l.text = kCafeNFC;
  lines.insert(l);
  l.text = kCafeNFD;
  EXPECT_TRUE(lines.contains(l));
}

TEST(VaultValues, ComputedIdsAndBioFields) {
  Touch t1{.when = "Today", .title = "A", .docID = "doc"}, t2{.when = "Yesterday", .title = "B", .docID = "doc"};
  EXPECT_EQ(t1.id(), t2.id());
  Touch t3{.when = "Today", .title = "A"};
  EXPECT_EQ(t3.id(), "Today|A");
  EXPECT_EQ((CommitmentSource{"d", "s", "t", "k"}).id(), "d#s");

  PersonBio bio;
  bio.set("company", "Acme");
  EXPECT_EQ(bio.value("company"), "Acme");
  const PersonBio before = bio;
  bio.set("Company", "Other");
  bio.set("cleared", "x");
  EXPECT_EQ(bio, before);
  EXPECT_EQ(bio.value("Company"), "");
  EXPECT_EQ(PersonBio::fieldNames().size(), 5u);
}

}  // namespace
}  // namespace tessary::Vault
