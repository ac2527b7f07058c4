#include <gtest/gtest.h>

#include <algorithm>
#include <locale.h>
#include <random>

#include "App/AppModel/Model/ListOrders.h"

namespace tessary::app {
namespace {

TEST(StableSort, AnyComparatorYieldsAPermutationWithinTheRange) {
  std::mt19937 rng(7);
  for (std::size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u}) {
    std::vector<int> items(n);
    for (std::size_t i = 0; i < n; ++i) items[i] = int(i);
    struct Comparator {
      const char* name;
      std::function<bool(int, int)> less;
    };
    const Comparator comparators[] = {
        {"random", [&](int, int) { return rng() % 2 == 0; }},
        {"always", [](int, int) { return true; }},
        {"rock-paper-scissors", [](int a, int b) { return (a % 3 + 1) % 3 == b % 3; }},
    };
    for (const auto& c : comparators) {
      auto sorted = items;
      stableSort(sorted, c.less);
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, items) << c.name << " n=" << n;
    }
  }
}

TEST(StableSort, EqualKeysKeepTheirOrder) {
  std::mt19937 rng(11);
  std::vector<std::pair<int, int>> items;
  for (int i = 0; i < 500; ++i) items.push_back({int(rng() % 7), i});
  auto expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first < b.first; });
  stableSort(items, [](auto a, auto b) { return a.first < b.first; });
  EXPECT_EQ(items, expected);
}

class ListOrders : public ::testing::Test {
 protected:
  void SetUp() override { setlocale(LC_ALL, "C.UTF-8"); }
};

TEST_F(ListOrders, PlainOrderIsCodePointOrderAfterComposition) {
  EXPECT_TRUE(plainTextLess("B", "a"));
  EXPECT_TRUE(plainTextLess("Zoom", "lunch"));
  // U+FF21 (fullwidth A) sorts before U+1F600 by code point; UTF-16 would reverse them.
  EXPECT_TRUE(plainTextLess("\uFF21", "\U0001F600"));
  EXPECT_FALSE(plainTextLess("Cafe\u0301", "Caf\u00e9"));
  EXPECT_FALSE(plainTextLess("Caf\u00e9", "Cafe\u0301"));

  std::vector<std::string> ids = {"b7", "B2", "a1"};
  sortNodeIDs(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"B2", "a1", "b7"}));
}

TEST_F(ListOrders, SegmentsWithoutAStartCountAsZero) {
  auto segment = [](std::string id, std::optional<double> start) {
    return Segment{.id = SegmentID(std::move(id)), .documentID = DocumentID("d"), .tsStart = start};
  };
  std::vector<Segment> segments = {segment("s0", 2.0), segment("s1", std::nullopt), segment("s2", 1.5),
                                   segment("s3", std::nullopt), segment("neg", -1)};
  sortSegmentsByStart(segments);
  std::vector<std::string> order;
  for (const auto& s : segments) order.push_back(s.id.rawValue());
  EXPECT_EQ(order, (std::vector<std::string>{"neg", "s1", "s3", "s2", "s0"}));
}

TEST_F(ListOrders, CommitmentSourcesTitlesThenIds) {
  std::vector<Vault::CommitmentSource> sources = {
      {"z", "1", "Standup", "meeting"}, {"a", "1", "standup", "meeting"}, {"m", "1", "Planning", "meeting"}};
  sortCommitmentSources(sources);
  EXPECT_EQ(sources[0].title, "Planning");
  EXPECT_EQ(sources[1].docID, "z");  // case-only differences keep their order
  EXPECT_EQ(sources[2].docID, "a");

  std::vector<Vault::CommitmentSource> same = {{"a", "1", "Standup", "k"}, {"X", "1", "Standup", "k"}};
  sortCommitmentSources(same);
  EXPECT_EQ(same[0].docID, "X");
}

TEST_F(ListOrders, EventsPeopleAndCitedRecordings) {
  const Date nine = Date::fromReferenceSeconds(9 * 3600), half8 = Date::fromReferenceSeconds(8.5 * 3600);
  std::vector<Vault::Event> events(2);
  events[0].title = "lunch";
  events[0].start = nine;
  events[1].title = "Zoom";
  events[1].start = nine;
  sortEventsOfDay(events);
  EXPECT_EQ(events[0].title, "Zoom");
  events[0].start = nine;
  events[1].start = half8;
  sortEventsOfDay(events);
  EXPECT_EQ(events[0].start, half8);

  std::vector<Vault::Person> people(4);
  people[0].name = "Bob";
  people[1].name = "anna";
  people[2].name = "Anna";
  people[3].name = "alice";
  sortPeople(people);
  std::vector<std::string> names;
  for (const auto& p : people) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alice", "anna", "Anna", "Bob"}));

  const Date t1 = Date::fromReferenceSeconds(100), t2 = Date::fromReferenceSeconds(200);
  std::vector<CitedRecording> cited = {{"a1", t2}, {"old", t1}, {"3F", t2}};
  sortCitedRecordings(cited);
  EXPECT_EQ(cited[0].key, "3F");
  EXPECT_EQ(cited[1].key, "a1");
  EXPECT_EQ(cited[2].key, "old");

  std::vector<std::pair<Date, std::string>> rows = {{t1, "first"}, {t2, "newer"}, {t1, "second"}};
  sortNewestFirst(rows);
  EXPECT_EQ(rows[0].second, "newer");
  EXPECT_EQ(rows[1].second, "first");
  EXPECT_EQ(rows[2].second, "second");
}

}  // namespace
}  // namespace tessary::app
