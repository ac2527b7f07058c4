// "--resource-probe": what loading, evicting and reloading the managed models
// costs in this process, and how much a capture phase frees when it seizes
// the scheduler from a resident generator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Channel.h"

namespace tessary::headless {

struct ResourceProbeServices {
  ResourceScheduler* scheduler = nullptr;
  std::function<std::optional<std::int64_t>()> footprint;
  // The contextual embedder's name in the report.
  std::string embedderLabel;
  // Loads the contextual embedder under a retrieval lease unless it tried already.
  std::function<void()> loadEmbedder;
  std::function<void()> embedWarmUp;
  // Loads the generator; throws its failure.
  std::function<void()> loadGenerator;
  // The active-peak request's stream.
  std::function<std::shared_ptr<Channel<std::string>>()> generate;
  // A settling pause of the given seconds.
  std::function<void(double)> pause;
};

void runResourceProbe(const ResourceProbeServices& probe);

}  // namespace tessary::headless
