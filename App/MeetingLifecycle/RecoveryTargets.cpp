#include "App/MeetingLifecycle/RecoveryTargets.h"

#include "Core/Files/PathSafety.h"

namespace tessary::lifecycle {

std::optional<RecoveryTargets> recoveryTargets(const std::filesystem::path& supportDirectory,
                                               const capture::SpoolSession& session) {
  std::string document;
  try {
    files::checkedPathComponent(session.id);
    document = files::checkedPathComponent(session.documentID);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto audio = supportDirectory / "audio";
  auto channelFile = [audio, document](ChunkSource channel) {
    if (channel == ChunkSource::mixed) return audio / (document + ".wav");
    return audio / (document + "." + std::string(rawValue(channel)) + ".wav");
  };
  return RecoveryTargets{supportDirectory / "meeting_sessions", channelFile, channelFile(ChunkSource::mixed)};
}

}  // namespace tessary::lifecycle
