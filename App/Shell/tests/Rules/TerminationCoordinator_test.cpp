#include "App/Shell/Rules/TerminationCoordinator.h"

#include <gtest/gtest.h>

#include <map>

namespace tessary::shell {
namespace {

using namespace std::chrono_literals;

// Timers the test fires by hand.
struct ManualTimers {
  struct Timer {
    std::chrono::milliseconds after;
    std::function<void()> fn;
    bool cancelled = false;
  };
  std::vector<std::shared_ptr<Timer>> timers;

  TerminationCoordinator::Scheduler scheduler() {
    return [this](std::chrono::milliseconds after, std::function<void()> fn) {
      auto timer = std::make_shared<Timer>(Timer{after, std::move(fn)});
      timers.push_back(timer);
      return [timer] { timer->cancelled = true; };
    };
  }
  // Fires the pending timers (a pass may add new ones while they fire).
  void fireAll() {
    for (std::size_t i = 0; i < timers.size(); ++i) {
      if (!timers[i]->cancelled) {
        timers[i]->cancelled = true;
        timers[i]->fn();
      }
    }
  }
  int pending() const {
    int n = 0;
    for (const auto& t : timers) n += t->cancelled ? 0 : 1;
    return n;
  }
};

// A participant whose answers the test sets.
struct FakeWork {
  std::string description;
  bool active = true;
  std::optional<Settlement> answer;  // none: hangs until stopped
  int settled = 0;
  bool sawStop = false;
  std::function<void(Settlement)> pendingDone;
  std::stop_token token;

  TerminationWork work() {
    return {[this] { return description; },
            [this](std::stop_token stop, std::function<void(Settlement)> done) {
              ++settled;
              token = stop;
              if (answer) {
                active = false;
                done(*answer);
              } else {
                pendingDone = std::move(done);
              }
            },
            [this] { return active; }};
  }
};

TEST(TerminationCoordinatorTest, NothingActiveQuitsAtOnce) {
  ManualTimers timers;
  TerminationCoordinator coordinator(timers.scheduler());
  FakeWork idle{"saving your dictation", false};
  coordinator.registerWork("dictation", idle.work());
  bool decided = false;
  EXPECT_EQ(coordinator.shouldTerminate([&](bool) { decided = true; }), TerminationCoordinator::Reply::now);
  EXPECT_FALSE(decided);
  EXPECT_EQ(idle.settled, 0);
}

TEST(TerminationCoordinatorTest, DurableAndCancelledOutcomesLetTheQuitProceed) {
  ManualTimers timers;
  TerminationCoordinator coordinator(timers.scheduler());
  FakeWork meeting{"finishing your recording", true, Settlement::durable()};
  FakeWork dictation{"saving your dictation", true, Settlement::safelyCancelled()};
  coordinator.registerWork("meeting", meeting.work());
  coordinator.registerWork("dictation", dictation.work());
  std::optional<bool> mayTerminate;
  EXPECT_EQ(coordinator.shouldTerminate([&](bool may) { mayTerminate = may; }), TerminationCoordinator::Reply::later);
  EXPECT_EQ(mayTerminate, true);
  EXPECT_TRUE(coordinator.unfinished().empty());
  EXPECT_EQ(timers.pending(), 0);  // each deadline timer was cancelled by the outcome
}

TEST(TerminationCoordinatorTest, FailedAndHungParticipantsAreListedAndCancelTheQuit) {
  ManualTimers timers;
  TerminationCoordinator coordinator(timers.scheduler(), 20s);
  FakeWork failing{"finishing your recording", true, Settlement::failed("the disk is full")};
  FakeWork hung{"finishing work on your data", true, std::nullopt};
  FakeWork fine{"saving your dictation", true, Settlement::durable()};
  FakeWork inactive{"capturing", false};
  coordinator.registerWork("meeting", failing.work());
  coordinator.registerWork("wholeVault", hung.work());
  coordinator.registerWork("dictation", fine.work());
  coordinator.registerWork("capture", inactive.work());
  int changes = 0;
  coordinator.onUnfinishedChanged = [&] { ++changes; };

  std::optional<bool> mayTerminate;
  coordinator.shouldTerminate([&](bool may) { mayTerminate = may; });
  EXPECT_FALSE(mayTerminate.has_value());  // the hung one holds the pass
  EXPECT_EQ(fine.settled, 0);              // strictly one after another
  EXPECT_TRUE(coordinator.hasActiveWork());

  // A second quit during the pass starts nothing.
  EXPECT_EQ(coordinator.shouldTerminate([](bool) { FAIL(); }), TerminationCoordinator::Reply::later);
  EXPECT_EQ(failing.settled, 1);

  ASSERT_EQ(timers.timers.back()->after, 20s);
  timers.fireAll();
  EXPECT_TRUE(hung.token.stop_requested());
  hung.pendingDone(Settlement::durable());  // a late answer is ignored

  EXPECT_EQ(mayTerminate, false);
  EXPECT_EQ(fine.settled, 1);
  EXPECT_EQ(inactive.settled, 0);
  EXPECT_EQ(coordinator.unfinished(),
            (std::vector<std::string>{"finishing your recording: the disk is full",
                                      "finishing work on your data: it didn’t finish in time"}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(quitGuardMessage(coordinator.unfinished()),
            "These are still finishing:\n\n\u2022 finishing your recording: the disk is full\n"
            "\u2022 finishing work on your data: it didn’t finish in time\n\nTry quitting again once they’re done.");
  coordinator.clearUnfinished();
  EXPECT_TRUE(coordinator.unfinished().empty());
}

TEST(TerminationCoordinatorTest, RegistrationReplacesInPlaceAndDescriptionsAreSorted) {
  ManualTimers timers;
  TerminationCoordinator coordinator(timers.scheduler());
  FakeWork first{"zeta", true, Settlement::durable()};
  FakeWork second{"alpha", true, Settlement::durable()};
  FakeWork replacement{"beta", true, Settlement::durable()};
  coordinator.registerWork("capture", first.work());
  coordinator.registerWork("meeting", second.work());
  coordinator.registerWork("capture", replacement.work());
  EXPECT_EQ(coordinator.activeDescriptions(), (std::vector<std::string>{"alpha", "beta"}));
  coordinator.settleAll([](std::vector<std::string>) {});
  EXPECT_EQ(first.settled, 0);
  EXPECT_EQ(replacement.settled, 1);
}

}  // namespace
}  // namespace tessary::shell
