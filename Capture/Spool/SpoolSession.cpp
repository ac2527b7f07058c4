#include "Capture/Spool/SpoolSession.h"

#include "Core/Json/Encoder.h"

namespace tessary::capture {

json::Json SpoolSession::toJson() const {
  return json::ObjectEncoder()
      .put("id", id)
      .put("documentID", documentID)
      .put("startedAt", startedAt)
      .put("sampleRate", sampleRate)
      .putIfPresent("finalizedAt", finalizedAt)
      .putIfPresent("resolvedAt", resolvedAt)
      .finish();
}

SpoolSession SpoolSession::fromJson(const json::Decoder& d) {
  return SpoolSession{
      .id = d.get<std::string>("id"),
      .documentID = d.get<std::string>("documentID"),
      .startedAt = d.get<Date>("startedAt"),
      .sampleRate = d.get<std::int64_t>("sampleRate"),
      .finalizedAt = d.getOptional<Date>("finalizedAt"),
      .resolvedAt = d.getOptional<Date>("resolvedAt"),
  };
}

}  // namespace tessary::capture
