#include "App/DiarizationComposition/RecordingAudio.h"

#include <string>

#include "Capture/Decoding/FileDecoding.h"
#include "Core/Base/TessaryError.h"
#include "Core/Files/PathSafety.h"

namespace tessary::speakers {

std::optional<std::filesystem::path> audioFileURL(const std::filesystem::path& supportDirectory,
                                                  const DocumentID& documentID, ChunkSource channel) {
  std::string name;
  try {
    name = files::checkedPathComponent(documentID.rawValue());
  } catch (const TessaryError&) {
    return std::nullopt;
  }
  if (channel != ChunkSource::mixed) name += "." + std::string(rawValue(channel));
  return supportDirectory / "audio" / (name + ".wav");
}

PCMBuffer decodeAudioFile(const std::filesystem::path& url) {
  PCMBuffer buffer{{}, AudioFormat::pcm16kMono()};
  for (PCMChunk& chunk : AudioPCM::decodeFile(url)) {
    buffer.samples.insert(buffer.samples.end(), chunk.samples.begin(), chunk.samples.end());
  }
  return buffer;
}

}  // namespace tessary::speakers
