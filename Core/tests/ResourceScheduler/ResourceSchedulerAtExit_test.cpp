// Leases are often given back from tasks nobody waits for (HeldLease), so a
// release can still run on the pool while the process exits, after the exit
// handlers have destroyed every static. It must not touch any of them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Task.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Trivially destructible, so they outlive the exit handlers.
std::atomic<bool> staticsDestroyed{false};
std::atomic<bool> releaseDone{false};

// Registered before the scheduler touches anything, so the exit handlers run
// it after every static the release might use is gone.
void holdExitUntilTheReleaseEnds() {
  // Hands freed small blocks out again, scribbled over, as the rest of a busy
  // exit would: a release that reads a destroyed static then crashes here, not
  // only under AddressSanitizer.
  for (std::size_t size = 16; size <= 64; size += 8) {
    std::array<void*, 64> blocks{};
    for (void*& block : blocks) {
      block = std::malloc(size);
      std::memset(block, 0xa5, size);
    }
    for (void* block : blocks) std::free(block);
  }
  staticsDestroyed = true;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!releaseDone) {
    if (std::chrono::steady_clock::now() > deadline) std::_Exit(3);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(ResourceSchedulerAtExitDeathTest, ALeaseReleasedWhileTheProcessExitsEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(holdExitUntilTheReleaseEnds);
        auto scheduler = ResourceScheduler::create();
        scheduler->noteLoaded(ResourceRole::asr);
        // One release while the process runs, so whatever a release uses exists.
        scheduler->releaseLease(scheduler->acquireLease(ResourcePhase::capture));
        const auto lease = scheduler->acquireLease(ResourcePhase::capture);
        spawnDetached([scheduler, lease] {
          while (!staticsDestroyed) std::this_thread::sleep_for(1ms);
          // Releasing a capture lease with speech recognition loaded starts
          // its idle-eviction timer.
          scheduler->releaseLease(lease);
          const bool released =
              !scheduler->leaseInForce() && scheduler->pendingIdleEvictions().contains(ResourceRole::asr);
          if (!released) std::_Exit(4);
          releaseDone = true;
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessary
