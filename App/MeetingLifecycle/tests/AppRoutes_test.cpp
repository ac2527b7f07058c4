#include "App/MeetingLifecycle/AppRoutes.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary::lifecycle {
namespace {

struct ScriptedResolver : RouteResolver {
  RouteResolution answer = RouteResolution::openNow();
  std::vector<RouteDestination> opened;
  bool pendingWhenOpened = true;
  AppRoutes* routes = nullptr;

  RouteResolution resolveRoute(const RouteDestination&) override { return answer; }
  void openRoute(const RouteDestination& d) override {
    pendingWhenOpened = routes && routes->pending().has_value();
    opened.push_back(d);
  }
};

TEST(AppRoutes, ANewRequestReplacesThePendingOneAndRaisesTheWindow) {
  AppRoutes routes;
  int raised = 0, changes = 0;
  routes.setRaiseWindow([&] { ++raised; });
  routes.observe([&] { ++changes; });

  routes.request(PersonRoute{"n1"});
  routes.request(CalendarEventRoute{"e1"});
  ASSERT_TRUE(routes.pending());
  EXPECT_EQ(routes.pending()->destination, RouteDestination(CalendarEventRoute{"e1"}));
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(changes, 2);

  routes.request(SettingsRoute{}, /*replacesPending=*/false);
  EXPECT_EQ(routes.pending()->destination, RouteDestination(CalendarEventRoute{"e1"}));
  EXPECT_EQ(raised, 3);

  ScriptedResolver model;
  model.routes = &routes;
  routes.resolvePending(model);
  ASSERT_EQ(model.opened.size(), 1u);
  EXPECT_EQ(model.opened[0], RouteDestination(CalendarEventRoute{"e1"}));
  EXPECT_FALSE(model.pendingWhenOpened) << "pending is cleared before the model opens";
}

TEST(AppRoutes, WaitKeepsThePendingRequestAndUnresolvedDropsIt) {
  AppRoutes routes;
  ScriptedResolver model;
  routes.resolvePending(model);  // nothing pending: nothing happens
  EXPECT_TRUE(model.opened.empty());

  routes.request(StartScribeRoute{"e2"});
  const auto id = routes.pending()->id;
  model.answer = RouteResolution::wait();
  routes.resolvePending(model);
  ASSERT_TRUE(routes.pending());
  EXPECT_EQ(routes.pending()->id, id);

  model.answer = RouteResolution::unresolved("That source is no longer in your vault.");
  routes.resolvePending(model);
  EXPECT_FALSE(routes.pending());
  EXPECT_EQ(routes.unresolved(), "That source is no longer in your vault.");
  EXPECT_TRUE(model.opened.empty());
}

TEST(AppRoutes, HeadlessPostingOnlyRecordsAndSearchFocusCounts) {
  AppRoutes routes;
  routes.request(RaiseOnlyRoute{});
  EXPECT_TRUE(routes.pending());
  routes.requestSearchFocus();
  routes.requestSearchFocus();
  EXPECT_EQ(routes.searchFocusRequests(), 2);
  EXPECT_NE(routes.pending()->id, "");
}

}  // namespace
}  // namespace tessary::lifecycle
