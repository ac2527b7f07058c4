#include "App/LiveMeeting/Calls/MicCaptureProcesses.h"

#include <algorithm>

#include "Core/Text/Text.h"

namespace tessary::live::MicCaptureProcesses {
namespace {

std::string lower(const std::string& text) { return text::lowercased(text); }

}  // namespace

const std::set<std::string>& systemAudioProcesses() {
  // The sound servers of this desktop, beside the names the catalogue knows.
  static const std::set<std::string> names{
      "com.apple.audiomxd", "com.apple.audio.coreaudiod", "com.apple.audio.core-audio-driver-service.helper",
      "com.apple.mediaremoted", "com.apple.cmio.continuitycaptureagent", "pulseaudio", "pipewire",
      "pipewire-pulse", "wireplumber"};
  return names;
}

std::optional<std::string> helperOwner(const std::string& bundleID) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= bundleID.size()) {
    const std::size_t dot = bundleID.find('.', start);
    const std::size_t end = dot == std::string::npos ? bundleID.size() : dot;
    if (end > start) parts.push_back(bundleID.substr(start, end - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (lower(parts[i]).rfind("helper", 0) != 0) continue;
    if (i == 0) return std::nullopt;
    std::string owner;
    for (std::size_t j = 0; j < i; ++j) owner += (j ? "." : "") + parts[j];
    return owner;
  }
  return std::nullopt;
}

std::optional<std::string> attribute(const std::optional<std::string>& bundleID, bool isRegularApp,
                                     const std::optional<std::string>& responsibleApp,
                                     const std::vector<std::string>& runningApps) {
  if (bundleID && !bundleID->empty() && isRegularApp) return bundleID;
  if (responsibleApp) return responsibleApp;
  if (!bundleID || bundleID->empty()) return std::nullopt;
  const std::string key = lower(*bundleID);
  if (systemAudioProcesses().count(key)) return std::nullopt;
  if (key == "com.apple.avconferenced") return std::string("com.apple.FaceTime");
  if (key.rfind("com.apple.webkit.", 0) == 0) {
    if (std::find(runningApps.begin(), runningApps.end(), "com.apple.Safari") != runningApps.end()) {
      return std::string("com.apple.Safari");
    }
    return bundleID;
  }
  const auto owner = helperOwner(*bundleID);
  if (!owner) return bundleID;
  const std::string ownerKey = lower(*owner);
  for (const auto& running : runningApps) {
    if (lower(running) == ownerKey) return running;
  }
  return owner;
}

MicCaptureSnapshot snapshot(CaptureProbe& probe) {
  const bool live = probe.defaultInputLive();
  const auto processes = probe.capturing();
  if (!processes) return {live, std::nullopt, 0};
  const std::int32_t ownPID = probe.ownPID();
  const std::string ownBundle = lower(probe.ownBundleID());
  const std::vector<RunningApp> running = probe.runningApps();
  std::vector<std::string> runningIDs;
  for (const auto& app : running) {
    if (app.bundleID) runningIDs.push_back(*app.bundleID);
  }
  auto appWithPID = [&](std::int32_t pid) -> const RunningApp* {
    if (pid < 1) return nullptr;
    for (const auto& app : running) {
      if (app.pid == pid) return &app;
    }
    return nullptr;
  };

  bool selfCapturing = false;
  int unattributed = 0;
  std::vector<std::string> named;
  std::set<std::string> seen;
  for (const auto& process : *processes) {
    if (process.pid == ownPID) {
      selfCapturing = true;
      continue;
    }
    const RunningApp* app = appWithPID(process.pid);
    std::optional<std::string> bundleID = process.bundleID;
    if ((!bundleID || bundleID->empty()) && app) bundleID = app->bundleID;
    const bool regular = app && app->regular;
    std::optional<std::string> responsible;
    if (!regular && process.pid >= 2) {
      auto parent = probe.parentPID(process.pid);
      for (int depth = 0; depth < 8 && parent && *parent > 1; ++depth) {
        const RunningApp* ancestor = appWithPID(*parent);
        if (ancestor && ancestor->regular && ancestor->bundleID) {
          responsible = ancestor->bundleID;
          break;
        }
        parent = probe.parentPID(*parent);
      }
    }
    const auto result = attribute(bundleID, regular, responsible, runningIDs);
    if (!result) {
      ++unattributed;
      continue;
    }
    const std::string key = lower(*result);
    if (key == ownBundle) {
      selfCapturing = true;
      continue;
    }
    if (seen.insert(key).second) named.push_back(*result);
  }
  if (selfCapturing || !named.empty()) return {live || !named.empty(), named, unattributed};
  if (live) return {true, std::nullopt, unattributed};
  if (unattributed >= 1) return {false, std::nullopt, unattributed};
  return {false, std::vector<std::string>{}, 0};
}

}  // namespace tessary::live::MicCaptureProcesses
