#include "App/LiveMeeting/Audio/MeetingAudioFiles.h"

#include "App/ContentServices/LiveAudioDecoder.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Files/PathSafety.h"

namespace tessary::live {

std::filesystem::path audioFileURL(const std::string& documentID, MeetingAudioChannel channel) {
  const std::string id = files::checkedPathComponent(documentID);
  std::string name = id;
  if (channel != ChunkSource::mixed) name += "." + std::string(rawValue(channel));
  return shell::appSupportDirectory() / "audio" / (name + ".wav");
}

std::vector<float> decodeChannelAudio(const std::string& documentID, MeetingAudioChannel channel) {
  const auto url = audioFileURL(documentID, channel);
  std::error_code error;
  if (!std::filesystem::exists(url, error)) return {};
  return LiveAudioDecoder().decodeFile(url).samples;
}

}  // namespace tessary::live
