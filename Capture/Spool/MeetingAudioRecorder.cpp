#include "Capture/Spool/MeetingAudioRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Files/TestProcessGuard.h"
#include "Core/Json/Coding.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"

namespace tessary::capture {
namespace fs = std::filesystem;

namespace {

constexpr ChunkSource kFlushOrder[] = {ChunkSource::you, ChunkSource::others, ChunkSource::mixed};

std::mutex writeFaultHookMutex;
files::FaultHook writeFaultHook;

files::FaultHook currentWriteFaultHook() {
  std::lock_guard lock(writeFaultHookMutex);
  return writeFaultHook;
}

// Flushes a file's data to the storage device; the description of the
// failure, or nothing.
std::optional<std::string> syncData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return std::generic_category().message(errno);
  }
  return std::nullopt;
}

}  // namespace

void MeetingAudioRecorder::setWriteFaultHook(files::FaultHook hook) {
  std::lock_guard lock(writeFaultHookMutex);
  writeFaultHook = std::move(hook);
}

MeetingAudioRecorder::MeetingAudioRecorder(fs::path root, std::string documentID, std::int64_t sampleRate,
                                           Date startedAt, std::string id,
                                           std::chrono::milliseconds syncInterval)
    : root_(std::move(root)),
      session_{.id = files::checkedPathComponent(id),
               .documentID = std::move(documentID),
               .startedAt = startedAt,
               .sampleRate = sampleRate,
               .finalizedAt = std::nullopt,
               .resolvedAt = std::nullopt} {
  if (sampleRate < 1) {
    throw TessaryError::invalidInput("a meeting audio spool needs a sample rate of at least 1, not " +
                                     std::to_string(sampleRate));
  }
  files::guardAgainstProductionData(root_, "MeetingAudioRecorder");
  const fs::path folder = sessionFolder();
  const files::FaultHook hook = currentWriteFaultHook();
  std::error_code ignored;
  const bool folderExisted = fs::exists(folder, ignored);
  try {
    files::createDirectories(folder, hook);
  } catch (const std::exception& error) {
    throw RecorderError::couldNotCreateDirectory(error.what());
  }
  try {
    files::writeFileAtomically(folder / "session.json", json::encodeText(session_), hook);
  } catch (...) {
    // A folder without a descriptor is never listed or recovered, only left
    // behind; `remove` takes a folder only while it is empty.
    if (!folderExisted) fs::remove(folder, ignored);
    throw;
  }
  if (syncInterval > std::chrono::milliseconds::zero()) {
    syncEverySamples_ = std::max<std::int64_t>(1, sampleRate * syncInterval.count() / 1000);
    syncer_ = std::make_unique<SpoolSyncer>(syncInterval, [this] { syncWritten(); });
  }
}

MeetingAudioRecorder::~MeetingAudioRecorder() {
  syncer_.reset();
}

fs::path MeetingAudioRecorder::sessionFolder() const {
  return root_ / session_.id;
}

fs::path MeetingAudioRecorder::channelURL(ChunkSource channel) const {
  return spool::channelFile(sessionFolder(), channel);
}

void MeetingAudioRecorder::setWriteFailureHandler(WriteFailureHandler handler) {
  state_.with([&](State& state) { state.onWriteFailure = std::move(handler); });
}

std::optional<MeetingAudioRecorder::FailureNotice> MeetingAudioRecorder::takeFailureNotice(State& state) {
  if (!state.unreportedFailure) return std::nullopt;
  WriteFailure failure = *std::exchange(state.unreportedFailure, std::nullopt);
  state.failureReported = true;
  if (!state.onWriteFailure) return std::nullopt;
  return FailureNotice{state.onWriteFailure, std::move(failure)};
}

void MeetingAudioRecorder::deliver(const std::optional<FailureNotice>& notice) {
  if (notice) notice->handler(notice->failure);
}

void MeetingAudioRecorder::append(std::span<const float> samples, ChunkSource source) {
  if (samples.empty()) return;
  deliver(state_.with([&](State& state) {
    std::vector<float>& pending = state.pending[source];
    pending.insert(pending.end(), samples.begin(), samples.end());
    if (static_cast<std::int64_t>(pending.size()) >= kFlushThreshold) flush(state, source);
    return takeFailureNotice(state);
  }));
}

ChannelSpoolFile& MeetingAudioRecorder::handle(State& state, ChunkSource channel) {
  if (const auto open = state.handles.find(channel); open != state.handles.end()) return open->second;
  try {
    ChannelSpoolFile& file =
        state.handles.emplace(channel, ChannelSpoolFile(channelURL(channel))).first->second;
    // The folder's entry for a new file must reach the device too.
    state.folderUnsynced = true;
    return file;
  } catch (const fs::filesystem_error& error) {
    log::line("MeetingAudioRecorder", error.what());
    throw RecorderError::couldNotOpenChannel(std::string(rawValue(channel)));
  }
}

void MeetingAudioRecorder::flush(State& state, ChunkSource channel) {
  const auto entry = state.pending.find(channel);
  if (entry == state.pending.end() || entry->second.empty()) return;
  std::vector<float> samples = std::exchange(entry->second, {});
  entry->second.reserve(static_cast<std::size_t>(kFlushThreshold));
  std::int64_t& gap = state.unfilledGap[channel];
  const bool fillsAGap = gap > 0;
  try {
    files::runFaultHook(currentWriteFaultHook(), "write", channelURL(channel));
    handle(state, channel).append(gap, samples);
    const std::int64_t count = gap + static_cast<std::int64_t>(samples.size());
    state.written[channel] += count;
    gap = 0;
    std::int64_t& unsynced = state.unsyncedSamples[channel];
    unsynced += count;
    if (syncer_ && unsynced >= syncEverySamples_) syncer_->poke();
    // Writes work again: a good moment to keep the tally of what was lost.
    if (fillsAGap) lossesChanged(state);
  } catch (const std::exception& error) {
    // The lost span becomes silence at the next successful write, so this
    // channel's later samples keep their place on the meeting's time line.
    ++state.writeFailures;
    ChannelLoss& loss = state.losses[channel];
    if (loss.writes == 0) loss.firstError = error.what();
    ++loss.writes;
    loss.samples += static_cast<std::int64_t>(samples.size());
    gap += static_cast<std::int64_t>(samples.size());
    if (!state.failureReported && !state.unreportedFailure) {
      state.unreportedFailure = WriteFailure{.channel = channel, .error = error.what()};
    }
    log::line("MeetingAudioRecorder", "session " + session_.id + ": dropped " +
                                          std::to_string(samples.size()) + " samples of " +
                                          std::string(rawValue(channel)) + ": " + error.what());
    lossesChanged(state);
  }
}

void MeetingAudioRecorder::lossesChanged(State& state) {
  ++state.lossesVersion;
  if (!syncer_) return storeLosses(state.losses, state.lossesVersion);
  // Stored by the syncer, so the capture thread never waits for it.
  state.lossesUnstored = true;
  syncer_->poke();
}

void MeetingAudioRecorder::storeLosses(const ChannelLosses& losses, std::int64_t version) {
  const std::lock_guard lock(lossesStoreMutex_);
  if (version <= storedLossesVersion_) return;
  try {
    spool::writeLosses(sessionFolder(), losses, currentWriteFaultHook());
    storedLossesVersion_ = version;
  } catch (const std::exception& error) {
    log::line("MeetingAudioRecorder",
              "session " + session_.id + ": cannot keep the tally of lost audio: " + error.what());
  }
}

std::optional<MeetingAudioRecorder::SyncWork> MeetingAudioRecorder::takeSyncWork(State& state) {
  const bool written = std::any_of(state.unsyncedSamples.begin(), state.unsyncedSamples.end(),
                                   [](const auto& entry) { return entry.second > 0; });
  if (!written && !state.folderUnsynced && !state.lossesUnstored) return std::nullopt;
  SyncWork work;
  if (std::exchange(state.lossesUnstored, false)) {
    work.losses = state.losses;
    work.lossesVersion = state.lossesVersion;
  }
  for (const auto& [channel, file] : state.handles) {
    if (const int fd = file.duplicateDescriptor(); fd >= 0) work.descriptors.push_back(fd);
  }
  work.folder = std::exchange(state.folderUnsynced, false);
  state.unsyncedSamples.clear();
  return work;
}

void MeetingAudioRecorder::runSync(const SyncWork& work) {
  if (work.losses) storeLosses(*work.losses, work.lossesVersion);
  for (const int fd : work.descriptors) {
    if (const auto failure = syncData(fd)) {
      log::line("MeetingAudioRecorder", "session " + session_.id + ": cannot flush to storage: " + *failure);
    }
    ::close(fd);
  }
  if (work.folder) {
    try {
      files::syncToStorage(sessionFolder());
    } catch (const std::exception& error) {
      log::line("MeetingAudioRecorder", "session " + session_.id + ": " + error.what());
    }
  }
  ++completedSyncs_;
}

void MeetingAudioRecorder::syncWritten() {
  if (const auto work = state_.with([&](State& state) { return takeSyncWork(state); })) runSync(*work);
}

void MeetingAudioRecorder::syncWhileLocked(State& state) {
  if (const auto work = takeSyncWork(state)) runSync(*work);
}

void MeetingAudioRecorder::flushAll(State& state) {
  for (const ChunkSource channel : kFlushOrder) flush(state, channel);
}

void MeetingAudioRecorder::flushPending() {
  deliver(state_.with([&](State& state) {
    flushAll(state);
    return takeFailureNotice(state);
  }));
}

std::int64_t MeetingAudioRecorder::bufferedSampleCount() {
  return state_.with([](State& state) {
    std::int64_t count = 0;
    for (const auto& [channel, samples] : state.pending) count += static_cast<std::int64_t>(samples.size());
    return count;
  });
}

std::int64_t MeetingAudioRecorder::failedWrites() {
  return state_.with([](State& state) { return state.writeFailures; });
}

std::map<ChunkSource, DroppedAudio> MeetingAudioRecorder::droppedAudio() {
  return state_.with([&](State& state) {
    SpoolFinalizeOutcome tally;
    spool::noteLosses(state.losses, session_.sampleRate, tally);
    return tally.dropped;
  });
}

double MeetingAudioRecorder::duration(ChunkSource channel) {
  return state_.with([&](State& state) {
    std::int64_t count = 0;
    if (const auto written = state.written.find(channel); written != state.written.end())
      count += written->second;
    if (const auto pending = state.pending.find(channel); pending != state.pending.end()) {
      count += static_cast<std::int64_t>(pending->second.size());
    }
    return static_cast<double>(count) / static_cast<double>(session_.sampleRate);
  });
}

std::vector<float> MeetingAudioRecorder::samples(ChunkSource channel) {
  std::optional<FailureNotice> notice;
  std::vector<float> result = state_.with([&](State& state) {
    flush(state, channel);
    notice = takeFailureNotice(state);
    std::string bytes;
    try {
      bytes = files::readFile(channelURL(channel));
    } catch (const std::exception&) {
      return std::vector<float>{};
    }
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  });
  deliver(notice);
  return result;
}

void MeetingAudioRecorder::closeWithoutFinalizing() {
  deliver(state_.with([&](State& state) {
    flushAll(state);
    syncWhileLocked(state);
    state.handles.clear();
    return takeFailureNotice(state);
  }));
}

MeetingAudioRecorder::FinalizeOutcome MeetingAudioRecorder::finalize(const Destination& into,
                                                                     const std::optional<fs::path>& mixedTo) {
  std::optional<FailureNotice> notice;
  FinalizeOutcome outcome = state_.with([&](State& state) {
    flushAll(state);
    syncWhileLocked(state);
    state.handles.clear();
    notice = takeFailureNotice(state);

    // A lost tail that no later write turned into silence becomes silence in
    // the WAV file, so each channel runs as long as the audio it received.
    std::map<ChunkSource, std::int64_t> lengths;
    for (const auto& [channel, gap] : state.unfilledGap) {
      if (gap >= 1) lengths[channel] = spool::spooledSampleCount(channelURL(channel)) + gap;
    }

    std::optional<FinalizeOutcome> converted =
        spool::convertSession(sessionFolder(), session_.sampleRate, into, mixedTo, lengths);
    if (!converted) throw RecorderError::nothingRecorded();
    spool::noteLosses(state.losses, session_.sampleRate, *converted);
    // Dropped audio cannot be brought back by trying again, so a session whose
    // outputs were all written is finished with, complete or not.
    if (converted->wroteAllOutputs()) {
      Session finalized = session_;
      finalized.finalizedAt = Clock::current()->wallNow();
      files::writeFileAtomically(sessionFolder() / "session.json", json::encodeText(finalized),
                                 currentWriteFaultHook());
    }
    return *std::move(converted);
  });
  deliver(notice);
  return outcome;
}

}  // namespace tessary::capture
