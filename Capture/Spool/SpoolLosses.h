// Audio a recording lost to failed channel writes, kept beside the spool as
// "dropped.json" so that a session recovered after a crash still tells what
// it is missing. The file is optional: a session without it lost nothing, as
// far as anyone knows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "Capture/Spool/SpoolFinalizeOutcome.h"
#include "Core/Domain/PCM.h"
#include "Core/Files/FaultHook.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::capture {

struct ChannelLoss {
  std::int64_t samples = 0;
  // Failed flushes of the channel.
  std::int64_t writes = 0;
  std::string firstError;

  bool operator==(const ChannelLoss&) const = default;

  json::Json toJson() const;
  static ChannelLoss fromJson(const json::Decoder& decoder);
};

using ChannelLosses = std::map<ChunkSource, ChannelLoss>;

namespace spool {

// "dropped.json" in the session folder.
std::filesystem::path lossesFile(const std::filesystem::path& sessionFolder);

// Writes the losses atomically. Throws the file system's error.
void writeLosses(const std::filesystem::path& sessionFolder, const ChannelLosses& losses,
                 const files::FaultHook& hook = {});

// The stored losses; none when the file is missing or unreadable. Keys that
// name no channel are skipped.
ChannelLosses readLosses(const std::filesystem::path& sessionFolder);

// Fills the outcome's `dropped` and `droppedWrites` from the losses.
void noteLosses(const ChannelLosses& losses, std::int64_t sampleRate, SpoolFinalizeOutcome& outcome);

}  // namespace spool
}  // namespace tessary::capture
