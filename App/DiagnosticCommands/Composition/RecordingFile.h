// A recording saved for playback: 16 kHz mono 16-bit WAV at
// "audio/<document id>.wav" in the support folder, written under a hidden
// name and moved into place, so a failed write never leaves half a file.
#pragma once

#include <filesystem>
#include <span>

#include "Core/Domain/Identifiers.h"

namespace tessary::headless {

std::filesystem::path writeRecordingFile(std::span<const float> samples, const std::filesystem::path& destination);

}  // namespace tessary::headless
