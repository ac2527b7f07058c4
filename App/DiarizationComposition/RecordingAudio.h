// Where a recording's saved audio lies in the support folder, and its
// decoding to 16 kHz mono.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/PCM.h"

namespace tessary::speakers {

// "audio/<id>.wav" for the mixed channel, "audio/<id>.you.wav" and
// "audio/<id>.others.wav" for the separate ones. None for an id that cannot
// name a file.
std::optional<std::filesystem::path> audioFileURL(const std::filesystem::path& supportDirectory,
                                                  const DocumentID& documentID,
                                                  ChunkSource channel = ChunkSource::mixed);

// The whole file as one 16 kHz mono buffer. Throws when it cannot be decoded
// (and the cancelled error when the task is cancelled).
PCMBuffer decodeAudioFile(const std::filesystem::path& url);

}  // namespace tessary::speakers
