// What converting a meeting spool into WAV files produced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"

namespace tessary::capture {

// Audio of one channel that failed to reach its spool file while recording.
// In the WAV file that span is silence.
struct DroppedAudio {
  double seconds = 0;
  // The description of the first failed write of the channel.
  std::string firstError;

  bool operator==(const DroppedAudio&) const = default;
};

struct SpoolFinalizeOutcome {
  // The WAV file written per channel; under `mixed` either the converted
  // "mixed" channel or the mix of "you" and "others".
  std::map<ChunkSource, std::filesystem::path> produced;
  // Channels whose WAV file could not be written, in the order you, others, mixed.
  std::vector<ChunkSource> failed;
  bool mixedFailed = false;
  // The description of the first error met while converting.
  std::optional<std::string> firstFailure;
  // Channels that lost audio to failed writes while recording.
  std::map<ChunkSource, DroppedAudio> dropped;
  // Failed channel writes while recording, each failed flush counting once.
  std::int64_t droppedWrites = 0;
  // The session held no audio at all, so there was nothing to convert.
  bool empty = false;

  // Every output was written. This, not `isComplete`, says whether a session
  // is finished with: converting again cannot bring dropped audio back.
  bool wroteAllOutputs() const { return failed.empty() && !mixedFailed; }
  // The whole recording is in the outputs: something was recorded, every
  // output was written and no audio was dropped on the way.
  bool isComplete() const { return !empty && wroteAllOutputs() && dropped.empty() && droppedWrites == 0; }
  bool operator==(const SpoolFinalizeOutcome&) const = default;
};

}  // namespace tessary::capture
