// What the sound server says about recording: whether the default source
// runs, and the streams recording from real (not monitor) sources that are
// not corked, with the client process behind each.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::platform::callevidence {

struct CaptureStream {
  std::int32_t pid = -1;  // "application.process.id"; -1 without a client process
  std::optional<std::string> binary;  // "application.process.binary"
  std::optional<std::string> appName;  // "application.name"
  std::optional<std::string> appID;  // "application.id" or the portal's app id
  bool operator==(const CaptureStream&) const = default;
};

struct PulseEvidence {
  bool defaultSourceRunning = false;
  std::vector<CaptureStream> capturing;
};

// None when the server cannot be reached or a list cannot be read in time.
std::optional<PulseEvidence> readPulseEvidence(std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

}  // namespace tessary::platform::callevidence
