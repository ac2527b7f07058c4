// The meeting audio spool under a full meeting's load: one hour of "you" and
// "others" appended in 0.25 s chunks, with the flushing to the storage device
// every five seconds of audio on and off, then finalized into WAV files and
// the mix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Capture/Spool/MeetingAudioRecorder.h"

namespace {

namespace fs = std::filesystem;
using tessary::ChunkSource;
using tessary::Date;
using tessary::capture::MeetingAudioRecorder;

constexpr int kRate = 16000;
constexpr int kChunkSamples = kRate / 4;
constexpr int kChunksPerHour = 3600 * 4;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tessary-spool-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<float> tone(float frequency, float amplitude) {
  std::vector<float> samples(kChunkSamples);
  for (int i = 0; i < kChunkSamples; ++i) {
    samples[i] = amplitude * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(i) / kRate);
  }
  return samples;
}

struct SpoolTimes {
  double appending = 0;    // seconds spent in `append`
  double waiting = 0;      // seconds spent waiting for the flushes to keep pace
  double closing = 0;      // seconds to write out, flush and close
  double worstAppend = 0;  // the longest single `append`, in seconds
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Appends one hour to both channels and closes the files. With `paced`, the
// audio of each cadence step waits for the flush of the step before it, as
// in a real meeting, where five seconds pass between two flushes; the hour is
// otherwise appended far faster than real time and the flushes would merge.
SpoolTimes spoolOneHour(MeetingAudioRecorder& recorder, bool paced = false) {
  const std::vector<float> you = tone(220, 0.4f);
  const std::vector<float> others = tone(330, 0.3f);
  const auto chunksPerStep =
      static_cast<int>(MeetingAudioRecorder::kSyncInterval.count() * kRate / 1000 / kChunkSamples);
  SpoolTimes times;
  for (int chunk = 0; chunk < kChunksPerHour; ++chunk) {
    if (paced && chunk >= 2 * chunksPerStep && chunk % chunksPerStep == 0) {
      const auto start = std::chrono::steady_clock::now();
      const std::int64_t previousStep = chunk / chunksPerStep - 1;
      while (recorder.completedSyncs() < previousStep)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      times.waiting += secondsSince(start);
    }
    for (const auto& [samples, channel] :
         {std::pair{&you, ChunkSource::you}, std::pair{&others, ChunkSource::others}}) {
      const auto start = std::chrono::steady_clock::now();
      recorder.append(*samples, channel);
      const double took = secondsSince(start);
      times.appending += took;
      times.worstAppend = std::max(times.worstAppend, took);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  recorder.closeWithoutFinalizing();
  times.closing = secondsSince(start);
  return times;
}

// Argument: 1 flushes to the storage device on the recorder's cadence (every
// five seconds of audio, paced as in a meeting), 0 not at all while
// appending; closing flushes either way.
void BM_SpoolOneHourTwoChannels(benchmark::State& state) {
  const auto interval =
      state.range(0) != 0 ? MeetingAudioRecorder::kSyncInterval : std::chrono::milliseconds::zero();
  std::optional<ScratchFolder> folder;
  SpoolTimes total;
  std::int64_t syncs = 0;
  for (auto _ : state) {
    // Clearing the previous run's files is not part of the spool's cost.
    state.PauseTiming();
    folder.reset();
    folder.emplace();
    MeetingAudioRecorder recorder(folder->path(), "doc_bench", kRate, Date{}, "session", interval);
    state.ResumeTiming();
    const SpoolTimes times = spoolOneHour(recorder, state.range(0) != 0);
    total.appending += times.appending;
    total.waiting += times.waiting;
    total.closing += times.closing;
    total.worstAppend = std::max(total.worstAppend, times.worstAppend);
    syncs += recorder.completedSyncs();
    if (recorder.failedWrites() != 0) state.SkipWithError("a channel write failed");
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["audio_seconds"] = 3600;
  state.counters["append_s"] = total.appending / runs;
  state.counters["sync_wait_s"] = total.waiting / runs;
  state.counters["close_s"] = total.closing / runs;
  state.counters["worst_append_ms"] = total.worstAppend * 1000;
  state.counters["syncs"] = static_cast<double>(syncs) / runs;
  state.SetBytesProcessed(state.iterations() * 2LL * kChunksPerHour * kChunkSamples * 4);
}
BENCHMARK(BM_SpoolOneHourTwoChannels)
    ->ArgName("sync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_FinalizeOneHourTwoChannels(benchmark::State& state) {
  ScratchFolder folder;
  MeetingAudioRecorder recorder(folder.path() / "sessions", "doc_bench", kRate, Date{}, "session");
  spoolOneHour(recorder);
  for (auto _ : state) {
    const auto outcome = recorder.finalize(
        [&](ChunkSource channel) {
          return folder.path() / (std::string(tessary::rawValue(channel)) + ".wav");
        },
        folder.path() / "mix.wav");
    if (!outcome.isComplete()) state.SkipWithError(outcome.firstFailure.value_or("incomplete").c_str());
  }
  state.counters["audio_seconds"] = 3600;
}
BENCHMARK(BM_FinalizeOneHourTwoChannels)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
