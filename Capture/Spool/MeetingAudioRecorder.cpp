#include "Capture/Spool/MeetingAudioRecorder.h"

#include <cstring>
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

}  // namespace

MeetingAudioRecorder::MeetingAudioRecorder(fs::path root, std::string documentID, std::int64_t sampleRate,
                                           Date startedAt, std::string id)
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
  try {
    files::createDirectories(folder);
  } catch (const std::exception& error) {
    throw RecorderError::couldNotCreateDirectory(error.what());
  }
  files::writeFileAtomically(folder / "session.json", json::encodeText(session_));
}

fs::path MeetingAudioRecorder::sessionFolder() const {
  return root_ / session_.id;
}

fs::path MeetingAudioRecorder::channelURL(ChunkSource channel) const {
  return spool::channelFile(sessionFolder(), channel);
}

void MeetingAudioRecorder::append(std::span<const float> samples, ChunkSource source) {
  if (samples.empty()) return;
  state_.with([&](State& state) {
    std::vector<float>& pending = state.pending[source];
    pending.insert(pending.end(), samples.begin(), samples.end());
    if (static_cast<std::int64_t>(pending.size()) >= kFlushThreshold) flush(state, source);
  });
}

ChannelSpoolFile& MeetingAudioRecorder::handle(State& state, ChunkSource channel) const {
  if (const auto open = state.handles.find(channel); open != state.handles.end()) return open->second;
  try {
    return state.handles.emplace(channel, ChannelSpoolFile(channelURL(channel))).first->second;
  } catch (const fs::filesystem_error& error) {
    log::line("MeetingAudioRecorder", error.what());
    throw RecorderError::couldNotOpenChannel(std::string(rawValue(channel)));
  }
}

void MeetingAudioRecorder::flush(State& state, ChunkSource channel) const {
  const auto entry = state.pending.find(channel);
  if (entry == state.pending.end() || entry->second.empty()) return;
  std::vector<float> samples = std::exchange(entry->second, {});
  entry->second.reserve(static_cast<std::size_t>(kFlushThreshold));
  std::int64_t& gap = state.unfilledGap[channel];
  try {
    handle(state, channel).append(gap, samples);
    state.written[channel] += gap + static_cast<std::int64_t>(samples.size());
    gap = 0;
  } catch (const std::exception& error) {
    // The lost span becomes silence at the next successful write, so this
    // channel's later samples keep their place on the meeting's time line.
    ++state.writeFailures;
    gap += static_cast<std::int64_t>(samples.size());
    log::line("MeetingAudioRecorder", "session " + session_.id + ": dropped " +
                                          std::to_string(samples.size()) + " samples of " +
                                          std::string(rawValue(channel)) + ": " + error.what());
  }
}

void MeetingAudioRecorder::flushAll(State& state) const {
  for (const ChunkSource channel : kFlushOrder) flush(state, channel);
}

void MeetingAudioRecorder::flushPending() {
  state_.with([&](State& state) { flushAll(state); });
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
  return state_.with([&](State& state) {
    flush(state, channel);
    std::string bytes;
    try {
      bytes = files::readFile(channelURL(channel));
    } catch (const std::exception&) {
      return std::vector<float>{};
    }
    std::vector<float> result(bytes.size() / sizeof(float));
    std::memcpy(result.data(), bytes.data(), result.size() * sizeof(float));
    return result;
  });
}

void MeetingAudioRecorder::closeWithoutFinalizing() {
  state_.with([&](State& state) {
    flushAll(state);
    state.handles.clear();
  });
}

MeetingAudioRecorder::FinalizeOutcome MeetingAudioRecorder::finalize(const Destination& into,
                                                                     const std::optional<fs::path>& mixedTo) {
  return state_.with([&](State& state) {
    flushAll(state);
    state.handles.clear();
    std::optional<FinalizeOutcome> outcome =
        spool::convertSession(sessionFolder(), session_.sampleRate, into, mixedTo);
    if (!outcome) throw RecorderError::nothingRecorded();
    if (outcome->isComplete()) {
      Session finalized = session_;
      finalized.finalizedAt = Clock::current()->wallNow();
      files::writeFileAtomically(sessionFolder() / "session.json", json::encodeText(finalized));
    }
    return *std::move(outcome);
  });
}

}  // namespace tessary::capture
