#include <gtest/gtest.h>

#include <thread>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ConcurrencyTest = IndexDatabaseTest;

// Callers of one instance wait for each other, and a second instance on the
// same file waits for the first one's write transactions: no write is lost
// and every counter advance lands.
TEST_F(ConcurrencyTest, ConcurrentWritersThroughOneAndTwoInstancesLoseNothing) {
  IndexDatabase second(dbPath());
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  for (int t = 0; t < kThreads; ++t) db().upsert(makeDocument("doc_" + std::to_string(t)));

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    IndexDatabase& target = t % 2 == 0 ? db() : second;
    threads.emplace_back([&target, t] {
      const std::string doc = "doc_" + std::to_string(t);
      for (int i = 0; i < kWrites; ++i) {
        target.insert({makeSegment(doc + "_seg_" + std::to_string(i), doc, i, "text")});
        target.snapshot(DocumentID(doc));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(rowCount("segments"), kThreads * kWrites);
  EXPECT_EQ(rowCount("fts_segments"), kThreads * kWrites);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(db().snapshot(DocumentID("doc_" + std::to_string(t))).transcriptRevision, kWrites);
  }
}

}  // namespace
}  // namespace tessary::testing
