// "--resource-probe": what the managed models cost this process — the
// embedder over three load and evict cycles, the generator loaded and
// evicted, its reload time, the memory generation adds, and what a capture
// phase frees when it seizes the scheduler — then the scheduler's state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/ResourceScheduler/ResourceScheduler.h"

namespace tessary::headless {

struct ResourceProbeServices {
  ResourceScheduler* scheduler = nullptr;
  std::function<std::optional<std::int64_t>()> footprint;  // bytes
  std::string embedderLabel;
  std::function<bool()> embedderAttemptedLoad;
  std::function<void()> loadEmbedder;
  std::function<void(const std::string&)> embed;
  std::function<void()> ensureGeneratorLoaded;  // throws
  // Streams the probe's request, each piece to the callback; throws.
  std::function<void(const std::function<void(const std::string&)>&)> generate;
  // A settling pause on the continuous clock.
  std::function<void(double seconds)> pause;
};

void runResourceProbe(const ResourceProbeServices& services);

}  // namespace tessary::headless
