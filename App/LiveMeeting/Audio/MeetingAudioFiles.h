// Where a meeting's saved audio lies: "audio"/<id>.wav for the mixed channel
// (or the replay mix of the two), "audio"/<id>.you.wav and <id>.others.wav for
// the separate channels, all under the support folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"

namespace tessary::live {

// The saved-audio channels have the cases of the capture streams.
using MeetingAudioChannel = ChunkSource;

// Builds the path only. Throws TessaryError::invalidInput for a document id
// that cannot name a file.
std::filesystem::path audioFileURL(const std::string& documentID, MeetingAudioChannel channel);

// The saved file's samples at 16 kHz mono; empty when there is no file.
// Decoding errors and cancellation reach the caller.
std::vector<float> decodeChannelAudio(const std::string& documentID, MeetingAudioChannel channel);

}  // namespace tessary::live
