// One-shot decoding of a whole file into canonical 16 kHz mono chunks, on top
// of AudioBlockReader. Both run in the calling task and fail with
// TessaryError::cancelled() when it is cancelled (checked before the first
// block and after each chunk).
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "Capture/Decoding/AudioBlockReader.h"
#include "Core/Domain/PCM.h"

namespace tessary::AudioPCM {

// Hands each chunk to `onChunk` (whose failure is the operation's failure) and
// returns the pass's statistics.
StreamStats streamFile(const std::filesystem::path& url, double secondsPerBlock,
                       const std::function<void(PCMChunk)>& onChunk);

// Every chunk of the file; the whole file stays in memory.
std::vector<PCMChunk> decodeFile(const std::filesystem::path& url, double secondsPerBlock = 1.0);

}  // namespace tessary::AudioPCM
