// The meeting audio spool under a full meeting's load: one hour of "you" and
// "others" appended in 0.25 s chunks, then finalized into WAV files and the mix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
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

// Appends one hour to both channels and closes the files.
void spoolOneHour(MeetingAudioRecorder& recorder) {
  const std::vector<float> you = tone(220, 0.4f);
  const std::vector<float> others = tone(330, 0.3f);
  for (int chunk = 0; chunk < kChunksPerHour; ++chunk) {
    recorder.append(you, ChunkSource::you);
    recorder.append(others, ChunkSource::others);
  }
  recorder.closeWithoutFinalizing();
}

void BM_SpoolOneHourTwoChannels(benchmark::State& state) {
  std::optional<ScratchFolder> folder;
  for (auto _ : state) {
    // Clearing the previous run's files is not part of the spool's cost.
    state.PauseTiming();
    folder.reset();
    folder.emplace();
    MeetingAudioRecorder recorder(folder->path(), "doc_bench", kRate, Date{}, "session");
    state.ResumeTiming();
    spoolOneHour(recorder);
    if (recorder.failedWrites() != 0) state.SkipWithError("a channel write failed");
  }
  state.counters["audio_seconds"] = 3600;
  state.SetBytesProcessed(state.iterations() * 2LL * kChunksPerHour * kChunkSamples * 4);
}
BENCHMARK(BM_SpoolOneHourTwoChannels)->Unit(benchmark::kMillisecond)->Iterations(3);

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
