// Which applications capture the microphone, from the processes the sound
// server reports: each capturing process is tied to an application (its own,
// or the regular application among its ancestors, or the owner of a helper),
// or counted as unattributed. Platform reads come through `CaptureProbe`.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/LiveMeeting/Calls/MeetingAutoArm.h"

namespace tessary::live {

namespace MicCaptureProcesses {

struct Process {
  std::int32_t pid = -1;
  std::optional<std::string> bundleID;
  bool operator==(const Process&) const = default;
};

// A running application: a process that owns a top-level window.
struct RunningApp {
  std::int32_t pid = -1;
  std::optional<std::string> bundleID;
  std::string name;
  bool regular = true;
};

class CaptureProbe {
 public:
  virtual ~CaptureProbe() = default;
  virtual bool defaultInputLive() = 0;
  // None when the capturing processes cannot be read.
  virtual std::optional<std::vector<Process>> capturing() = 0;
  virtual std::vector<RunningApp> runningApps() = 0;
  // None when it cannot be read.
  virtual std::optional<std::int32_t> parentPID(std::int32_t pid) = 0;
  virtual std::int32_t ownPID() = 0;
  virtual std::string ownBundleID() = 0;
};

// Processes of the sound system itself, never an application.
const std::set<std::string>& systemAudioProcesses();

std::optional<std::string> attribute(const std::optional<std::string>& bundleID, bool isRegularApp,
                                     const std::optional<std::string>& responsibleApp,
                                     const std::vector<std::string>& runningApps);
// "com.google.Chrome.helper.Renderer" → "com.google.Chrome".
std::optional<std::string> helperOwner(const std::string& bundleID);

MicCaptureSnapshot snapshot(CaptureProbe& probe);

}  // namespace MicCaptureProcesses

}  // namespace tessary::live
