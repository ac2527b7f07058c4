#include "App/Dictation/RewriteOwnership.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tessary::dictation {
namespace {

using namespace std::chrono_literals;

TEST(RewriteOwnership, OnlyTheLastOfQueuedTransitionsRunsItsWork) {
  RewriteOwnership ownership;
  std::atomic<int> first = 0, second = 0;
  // A running transition holds the chain, so both later ones are queued
  // behind it whatever the scheduler does.
  std::atomic<bool> holding = false, release = false;
  auto held = ownership.transition([&] {
    holding = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  auto a = ownership.transition([&] { ++first; });
  auto b = ownership.transition([&] { ++second; });
  release = true;
  b.wait();
  EXPECT_TRUE(held.isDone());
  EXPECT_TRUE(a.isDone());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(ownership.epoch(), 3);
}

TEST(RewriteOwnership, ClaimsEndThePreviousOwnersOperation) {
  RewriteOwnership ownership;
  std::atomic<bool> started = false, sawCancel = false;
  std::string firstOwner;
  auto running = spawn([&] {
    ownership.perform(std::nullopt, [] { return true; }, [&](const std::string& id) {
      firstOwner = id;
      started = true;
      while (!isCancelled()) std::this_thread::sleep_for(1ms);
      sawCancel = true;
    });
  });
  while (!started) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(ownership.isCurrent(firstOwner, std::nullopt));
  EXPECT_FALSE(ownership.isCurrent(firstOwner, std::string("panel")));

  // A claim whose condition fails still ends the old owner.
  EXPECT_FALSE(ownership.claim(std::string("panel"), [] { return false; }));
  EXPECT_TRUE(sawCancel);
  running.wait();
  EXPECT_FALSE(ownership.hasOwner());

  const auto id = ownership.claim(std::string("panel"), [] { return true; });
  ASSERT_TRUE(id);
  EXPECT_TRUE(ownership.isCurrent(*id, std::string("panel")));
  EXPECT_FALSE(ownership.isCurrent(*id, std::nullopt));
  ownership.release("someone else");
  EXPECT_TRUE(ownership.hasOwner());
  ownership.transition([] {}).wait();
  EXPECT_FALSE(ownership.isCurrent(*id));
}

TEST(RewriteOwnership, ATransitionDuringAClaimMakesItReturnNothing) {
  RewriteOwnership ownership;
  std::atomic<bool> started = false;
  auto running = spawn([&] {
    ownership.perform(std::nullopt, [] { return true; }, [&](const std::string&) {
      started = true;
      while (!isCancelled()) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(50ms);  // ends slowly
    });
  });
  while (!started) std::this_thread::sleep_for(1ms);
  auto claiming = spawn([&] { return ownership.claim(std::nullopt, [] { return true; }); });
  std::this_thread::sleep_for(10ms);
  ownership.transition([] {});
  EXPECT_FALSE(claiming.get());
  running.wait();
}

}  // namespace
}  // namespace tessary::dictation
