#include "Capture/Spool/SpoolLosses.h"

#include "Core/Files/AtomicFile.h"
#include "Core/Json/Coding.h"
#include "Core/Json/Encoder.h"
#include "Core/Log/Log.h"

namespace tessary::capture {
namespace fs = std::filesystem;

json::Json ChannelLoss::toJson() const {
  return json::ObjectEncoder()
      .put("samples", samples)
      .put("writes", writes)
      .put("firstError", firstError)
      .finish();
}

ChannelLoss ChannelLoss::fromJson(const json::Decoder& d) {
  return ChannelLoss{.samples = d.get<std::int64_t>("samples"),
                     .writes = d.get<std::int64_t>("writes"),
                     .firstError = d.get<std::string>("firstError")};
}

namespace spool {

fs::path lossesFile(const fs::path& sessionFolder) {
  return sessionFolder / "dropped.json";
}

void writeLosses(const fs::path& sessionFolder, const ChannelLosses& losses, const files::FaultHook& hook) {
  json::Json object = json::Json::object();
  for (const auto& [channel, loss] : losses) object[std::string(rawValue(channel))] = loss.toJson();
  files::writeFileAtomically(lossesFile(sessionFolder), json::serialize(object), hook);
}

ChannelLosses readLosses(const fs::path& sessionFolder) {
  const fs::path file = lossesFile(sessionFolder);
  std::error_code missing;
  if (!fs::exists(file, missing)) return {};
  ChannelLosses losses;
  try {
    const json::Json object = json::parse(files::readFile(file));
    if (!object.is_object()) throw std::runtime_error("not a JSON object");
    for (const auto& [key, value] : object.items()) {
      if (const auto channel = fromRawValue<ChunkSource>(key))
        losses[*channel] = json::decode<ChannelLoss>(value);
    }
  } catch (const std::exception& error) {
    log::line("MeetingAudioRecorder", "cannot read " + file.string() + ": " + error.what());
    return {};
  }
  return losses;
}

void noteLosses(const ChannelLosses& losses, std::int64_t sampleRate, SpoolFinalizeOutcome& outcome) {
  for (const auto& [channel, loss] : losses) {
    outcome.droppedWrites += loss.writes;
    if (loss.samples < 1) continue;
    outcome.dropped[channel] =
        DroppedAudio{.seconds = static_cast<double>(loss.samples) / static_cast<double>(sampleRate),
                     .firstError = loss.firstError};
  }
}

}  // namespace spool
}  // namespace tessary::capture
