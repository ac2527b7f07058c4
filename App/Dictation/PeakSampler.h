// The highest memory footprint the process reached while some work ran, for
// the resource probe's report: sampled every 50 ms until the sampling task is
// cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Core/ResourceScheduler/ResourceRole.h"

namespace tessary::dictation {

class PeakSampler {
 public:
  // `footprint` reads the process's footprint in bytes (none when it fails).
  explicit PeakSampler(std::function<std::optional<std::int64_t>()> footprint = {});

  // Samples until `stop` is requested.
  void run(std::stop_token stop);
  std::int64_t peak() const { return peak_.load(); }

 private:
  std::function<std::optional<std::int64_t>()> footprint_;
  std::atomic<std::int64_t> peak_{0};
};

std::vector<std::string> roleNames(const std::set<ResourceRole>& roles);

}  // namespace tessary::dictation
