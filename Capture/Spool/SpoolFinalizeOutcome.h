// What converting a meeting spool into WAV files produced.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"

namespace tessary::capture {

struct SpoolFinalizeOutcome {
  // The WAV file written per channel; under `mixed` either the converted
  // "mixed" channel or the mix of "you" and "others".
  std::map<ChunkSource, std::filesystem::path> produced;
  // Channels whose WAV file could not be written, in the order you, others, mixed.
  std::vector<ChunkSource> failed;
  bool mixedFailed = false;
  // The description of the first error met.
  std::optional<std::string> firstFailure;

  bool isComplete() const { return failed.empty() && !mixedFailed; }
  bool operator==(const SpoolFinalizeOutcome&) const = default;
};

}  // namespace tessary::capture
