#include "App/Dictation/PeakSampler.h"

#include "Core/System/MemoryFootprint.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessary::dictation {

PeakSampler::PeakSampler(std::function<std::optional<std::int64_t>()> footprint) : footprint_(std::move(footprint)) {
  if (!footprint_) footprint_ = [] { return MemoryFootprint::current(); };
}

void PeakSampler::run(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  while (!stop.stop_requested()) {
    const auto sample = footprint_().value_or(0);
    auto seen = peak_.load();
    while (sample > seen && !peak_.compare_exchange_weak(seen, sample)) {
    }
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::milliseconds(50), [] { return false; });
  }
}

std::vector<std::string> roleNames(const std::set<ResourceRole>& roles) {
  std::vector<std::string> names;
  for (const auto role : roles) names.emplace_back(rawValue(role));
  return names;
}

}  // namespace tessary::dictation
