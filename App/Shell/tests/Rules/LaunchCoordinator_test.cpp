#include "App/Shell/Rules/LaunchCoordinator.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary::shell {
namespace {

TEST(LaunchCoordinatorTest, WorkRunsOnceAfterStartReturns) {
  std::vector<std::function<void()>> posted;
  LaunchCoordinator coordinator([&](std::function<void()> fn) { posted.push_back(std::move(fn)); });
  int runs = 0;
  int phaseChanges = 0;
  coordinator.startWork = [&] { ++runs; };
  coordinator.onPhaseChanged = [&] { ++phaseChanges; };
  EXPECT_EQ(coordinator.phase(), LaunchCoordinator::Phase::awaitingConsent);

  coordinator.start();
  EXPECT_EQ(runs, 0);  // not inside start()
  EXPECT_EQ(coordinator.phase(), LaunchCoordinator::Phase::ready);
  coordinator.start();  // the flow finishing later asks again
  for (auto& fn : posted) fn();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(phaseChanges, 1);
}

TEST(LaunchCoordinatorTest, WorkSetLateOrNeverRunsNothing) {
  std::vector<std::function<void()>> posted;
  LaunchCoordinator coordinator([&](std::function<void()> fn) { posted.push_back(std::move(fn)); });
  coordinator.start();
  int runs = 0;
  coordinator.startWork = [&] { ++runs; };
  for (auto& fn : posted) fn();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(coordinator.phase(), LaunchCoordinator::Phase::ready);
}

}  // namespace
}  // namespace tessary::shell
