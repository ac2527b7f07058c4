// The descriptor of one meeting audio spool session, stored as "session.json"
// in the session's folder. Its id is also the folder's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::capture {

struct SpoolSession {
  std::string id;
  std::string documentID;  // raw value of the meeting document's id
  Date startedAt;
  std::int64_t sampleRate = 0;  // of every channel file
  // Set in the stored descriptor once every output was written.
  std::optional<Date> finalizedAt;
  // Set in the stored descriptor once an interrupted session was dealt with.
  std::optional<Date> resolvedAt;

  // Neither date: the session is open, or was interrupted.
  bool isInterrupted() const { return !finalizedAt && !resolvedAt; }

  bool operator==(const SpoolSession&) const = default;

  json::Json toJson() const;
  static SpoolSession fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::capture
