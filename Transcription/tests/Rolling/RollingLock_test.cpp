#include "Transcription/Rolling/RollingLock.h"

#include <gtest/gtest.h>

#include <vector>

#include "RollingTestSupport.h"
#include "Transcription/Rolling/RollingResult.h"

namespace tessary {
namespace {

using rolling_test::heard;
using rolling_test::live;

std::vector<RollingWord> concat(std::vector<std::vector<RollingWord>> parts) {
  std::vector<RollingWord> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(RollingLock, StartsWithNothingLocked) {
  const RollingLock lock(1);
  EXPECT_EQ(lock.openSentences(), 1);
  EXPECT_EQ(lock.frozenUntil(), 0.0);
  EXPECT_EQ(lock.frozenLastStart(), -1.0);
  EXPECT_EQ(lock.lastBoundary(), 0.0);
  // A word at the very start is after the locked region.
  const std::vector<RollingWord> first = {heard("So", 0.0, 0.2)};
  EXPECT_EQ(lock.tail(first), first);
}

TEST(RollingLock, StepTakesTheLaterNewValueAndOnlyMovesForward) {
  RollingLock lock(1);
  EXPECT_EQ(lock.step(2.0, 3.0), 3.0);
  EXPECT_EQ(lock.lastBoundary(), 3.0);

  const RollingLock before = lock;
  EXPECT_EQ(lock.step(3.0, std::nullopt), std::nullopt);  // not greater than 3.0
  EXPECT_EQ(lock, before);
  EXPECT_EQ(lock.step(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(lock.step(2.5, 2.9), std::nullopt);

  EXPECT_EQ(lock.step(4.0, 3.5), 4.0);  // only the pause counts
  EXPECT_EQ(lock.step(4.0, 4.5), 4.5);  // only the sentence end counts
  EXPECT_EQ(lock.lastBoundary(), 4.5);
}

// Three re-heard sentences A, B, C.
const std::vector<RollingWord> kA = {heard("Alpha", 0.0, 0.4), heard("one.", 0.5, 0.9)};
const std::vector<RollingWord> kB = {heard("Bravo", 1.0, 1.4), heard("two.", 1.5, 1.9)};
const std::vector<RollingWord> kC = {heard("Charlie", 2.0, 2.4), heard("three.", 2.5, 2.9)};

TEST(RollingLock, LocksClosedReheardSentencesAndLeavesTheOpenOnes) {
  RollingLock lock(1);
  EXPECT_EQ(lock.apply(concat({kA, kB, kC}), 3.0, {}), concat({kA, kB}));
  EXPECT_EQ(lock.frozenUntil(), 1.9);
  EXPECT_EQ(lock.frozenLastStart(), 1.5);
  EXPECT_EQ(lock.lastBoundary(), 0.0);  // locking leaves the boundary alone
  EXPECT_EQ(lock.tail(concat({kA, kB, kC})), kC);
}

TEST(RollingLock, StopsAtTheFirstSentenceHoldingALiveWord) {
  // B's last word is only heard live (after the boundary).
  const std::vector<RollingWord> liveB = {live("two.", 1.5, 1.9)};
  {
    RollingLock lock(1);
    const std::vector<RollingWord> offline = concat({kA, {kB[0]}});
    EXPECT_EQ(lock.apply(offline, 1.45, concat({liveB, {live("Charlie", 2.0, 2.4)}})), kA);
  }
  {
    RollingLock lock(1);
    const std::vector<RollingWord> liveA = {live("one.", 0.5, 0.9)};
    EXPECT_EQ(lock.apply({kA[0]}, 0.45, concat({liveA, kB, kC})), std::vector<RollingWord>{});
    EXPECT_EQ(lock, RollingLock(1));
  }
}

TEST(RollingLock, OpenSentencesZeroLocksTheUnfinishedSentenceToo) {
  RollingLock lock(0);
  const std::vector<RollingWord> offline = concat({kA, {heard("and", 1.0, 1.2)}});
  EXPECT_EQ(lock.apply(offline, 1.5, {}), offline);
  EXPECT_EQ(lock.frozenUntil(), 1.2);
}

TEST(RollingLock, NothingLockedWhileNoMoreSentencesThanStayOpen) {
  RollingLock lock(2);
  EXPECT_TRUE(lock.apply(concat({kA, kB}), 2.0, {}).empty());
  EXPECT_EQ(lock.apply(concat({kA, kB, kC}), 3.0, {}), kA);
}

TEST(RollingLock, KeepsOnlyReheardWordsUpToTheBoundaryAndLiveWordsAfterIt) {
  RollingLock lock(1);
  // Re-heard words past the boundary and live words before it are ignored.
  const std::vector<RollingWord> offline = concat({kA, kB});
  const std::vector<RollingWord> liveWords = {live("Alpha", 0.0, 0.4), live("Bravo", 1.0, 1.4),
                                              live("Two.", 1.5, 1.9)};
  EXPECT_EQ(lock.apply(offline, 0.95, liveWords), kA);
}

TEST(RollingLock, ALockedWordIsNeverKeptAgain) {
  RollingLock lock(1);
  const std::vector<RollingWord> first = {heard("Hello", 3.6, 3.9), heard("there.", 4.0, 4.2),
                                          heard("Next", 4.5, 4.8)};
  ASSERT_EQ(lock.apply(first, 5.0, {}).size(), 2u);
  ASSERT_EQ(lock.frozenUntil(), 4.2);

  // A later re-hear moves the words a little: middles at or before 4.2 s drop out.
  const std::vector<RollingWord> again = {heard("there.", 4.0, 4.4),  // mid 4.2
                                          heard("Next", 4.5, 4.8), heard("one.", 4.9, 5.2),
                                          heard("More", 5.4, 5.6)};
  EXPECT_EQ(lock.tail(again), std::vector<RollingWord>(again.begin() + 1, again.end()));
  EXPECT_EQ(lock.apply(again, 6.0, {}), std::vector<RollingWord>(again.begin() + 1, again.begin() + 3));
  // A word that starts no later than the last locked word is dropped even when its middle is later.
  EXPECT_TRUE(lock.tail({heard("one.", 4.9, 9.0)}).empty());
}

TEST(RollingResult, JoinsTheNonEmptyParts) {
  RollingResult result;
  result.rawParts = {"A.", "", "B."};
  result.cleanedParts = {"", "a", ""};
  EXPECT_EQ(result.raw(), "A. B.");
  EXPECT_EQ(result.cleaned(), "a");
  EXPECT_EQ(RollingResult{}.raw(), "");
}

}  // namespace
}  // namespace tessary
