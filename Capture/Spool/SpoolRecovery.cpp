// The operations on spool sessions whose recorder is gone: listing the
// interrupted ones, converting, resolving and discarding them.
#include <algorithm>
#include <utility>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Files/TestProcessGuard.h"
#include "Core/Json/Coding.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"

namespace tessary::capture {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogComponent = "MeetingAudioRecorder";

// <root>/<id>, or nothing when it could reach outside the root.
std::optional<fs::path> checkedSessionFolder(const fs::path& root, const std::string& id) {
  try {
    const std::string component = files::checkedPathComponent(id);
    // A session folder that is a link to somewhere outside the root is not ours.
    files::confinedPath(root, component);
    return root / component;
  } catch (const std::exception& error) {
    log::line(kLogComponent, error.what());
    return std::nullopt;
  }
}

}  // namespace

std::vector<MeetingAudioRecorder::Session> MeetingAudioRecorder::interruptedSessions(const fs::path& root) {
  files::guardAgainstProductionData(root, kLogComponent);
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  if (error) return {};
  std::sort(names.begin(), names.end());

  std::vector<Session> sessions;
  for (const std::string& name : names) {
    Session session;
    try {
      session = json::decodeText<Session>(files::readFile(root / name / "session.json"));
    } catch (const std::exception&) {
      continue;
    }
    // The id names the folder that `discard` removes; one that disagrees with
    // where the descriptor was found is not trusted.
    if (session.id != name) {
      log::line(kLogComponent,
                "skipping folder " + name + ": its descriptor names the session \"" + session.id + "\"");
      continue;
    }
    if (session.isInterrupted()) sessions.push_back(std::move(session));
  }
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const Session& a, const Session& b) { return a.startedAt < b.startedAt; });
  return sessions;
}

MeetingAudioRecorder::FinalizeOutcome MeetingAudioRecorder::finalizeInterrupted(
    const Session& session, const fs::path& root, const Destination& destination,
    const std::optional<fs::path>& mixedTo) {
  files::guardAgainstProductionData(root, kLogComponent);
  const std::optional<fs::path> folder = checkedSessionFolder(root, session.id);
  if (!folder) {
    FinalizeOutcome refused;
    refused.firstFailure = "the session id \"" + session.id + "\" cannot name a folder";
    return refused;
  }
  std::optional<FinalizeOutcome> outcome =
      spool::convertSession(*folder, session.sampleRate, destination, mixedTo);
  if (!outcome) {
    // Stopped before its first second reached the disk: nothing to recover,
    // and nothing to try again at the next launch.
    resolve(session, root);
    outcome.emplace();
    outcome->empty = true;
  }
  spool::noteLosses(spool::readLosses(*folder), session.sampleRate, *outcome);
  return *std::move(outcome);
}

void MeetingAudioRecorder::resolve(const Session& session, const fs::path& root) {
  files::guardAgainstProductionData(root, kLogComponent);
  const std::optional<fs::path> folder = checkedSessionFolder(root, session.id);
  if (!folder) return;
  Session resolved = session;
  resolved.resolvedAt = Clock::current()->wallNow();
  try {
    files::writeFileAtomically(*folder / "session.json", json::encodeText(resolved));
  } catch (const std::exception& error) {
    log::line(kLogComponent, std::string("session ") + session.id + " not resolved: " + error.what());
  }
}

void MeetingAudioRecorder::discard(const Session& session, const fs::path& root) {
  files::guardAgainstProductionData(root, kLogComponent);
  const std::optional<fs::path> folder = checkedSessionFolder(root, session.id);
  if (!folder) return;
  std::error_code error;
  // remove_all removes a symbolic link itself, never what it points to.
  fs::remove_all(*folder, error);
  if (error) log::line(kLogComponent, "session " + session.id + " not discarded: " + error.message());
}

void MeetingAudioRecorder::writeWAV(std::span<const float> samples, std::int64_t rate, const fs::path& to) {
  spool::writeWav(samples, rate, to);
}

}  // namespace tessary::capture
