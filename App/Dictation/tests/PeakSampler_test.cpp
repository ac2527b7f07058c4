#include "App/Dictation/PeakSampler.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessary::dictation {
namespace {

TEST(PeakSampler, KeepsTheHighestSampleUntilStopped) {
  std::vector<std::optional<std::int64_t>> samples{100, std::nullopt, 300, 200};
  std::atomic<std::size_t> next = 0;
  PeakSampler sampler([&]() -> std::optional<std::int64_t> {
    const auto i = next++;
    return i < samples.size() ? samples[i] : std::optional<std::int64_t>(50);
  });
  std::stop_source stop;
  std::thread runner([&] { sampler.run(stop.get_token()); });
  while (next < samples.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop.request_stop();
  runner.join();
  EXPECT_EQ(sampler.peak(), 300);

  PeakSampler cancelled([] { return std::optional<std::int64_t>(999); });
  std::stop_source before;
  before.request_stop();
  cancelled.run(before.get_token());
  EXPECT_EQ(cancelled.peak(), 0);
}

TEST(PeakSampler, RoleNames) {
  EXPECT_TRUE(roleNames({}).empty());
  EXPECT_EQ(roleNames({ResourceRole::asr}), std::vector<std::string>{"asr"});
}

}  // namespace
}  // namespace tessary::dictation
